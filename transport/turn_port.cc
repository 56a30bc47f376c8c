#include "transport/turn_port.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/byte_buffer.h"
#include "base/byte_order.h"
#include "base/socket_error.h"
#include "base/time_utils.h"
#include "transport/proxy_connection.h"
#include "transport/turn_message.h"
#include "transport/turn_requests.h"

namespace cricket {
namespace {

constexpr size_t kChannelDataHeaderSize = 4;

} // namespace

TurnPort::TurnPort(talk_base::Thread *thread, talk_base::PacketSocketFactory *factory,
                   talk_base::Network *network, uint32_t ip, int min_port, int max_port,
                   const std::vector<ProtocolAddress> &servers, const RelayCredentials &credentials)
    : Port(thread, factory, kTurnCandidateType, network, ip, min_port, max_port), servers_(servers),
      credentials_(credentials), requests_(thread) {
  requests_.SignalSendPacket.connect(this, &TurnPort::SendStunPacket);
}

TurnPort::~TurnPort() {
  if (allocated_) {
    // Released at once: only its first transmission leaves.
    auto *release = new TurnRefreshRequest(this, 0);
    requests_.Send(release);
    delete release;
  }
  while (!entries_.empty()) {
    std::unique_ptr<TurnEntry> entry = std::move(entries_.front());
    entries_.pop_front();
    entry->SignalDestroyed(entry.get());
  }
  socket_.reset();
}

void TurnPort::PrepareAddress() {
  if (credentials_.username.empty() || credentials_.password.empty() ||
      server_index_ >= servers_.size()) {
    thread()->Post(this, MSG_ALLOCATE_FAILED);
    return;
  }
  server_address_ = servers_[server_index_].address;
  server_protocol_ = servers_[server_index_].proto;
  if (server_address_.port() == 0)
    server_address_.SetPort(kDefaultServerPort);
  if (!OpenServerSocket()) {
    thread()->Post(this, MSG_TRY_NEXT_SERVER);
    return;
  }
  if (server_protocol_ == PROTO_UDP)
    SendAllocate();
}

bool TurnPort::OpenServerSocket() {
  const talk_base::SocketAddress local(ip(), 0);
  if (server_protocol_ == PROTO_UDP)
    socket_.reset(socket_factory()->CreateUdpSocket(local, min_port(), max_port()));
  else if (server_protocol_ == PROTO_TCP)
    socket_.reset(socket_factory()->CreateClientTcpSocket(local, server_address_, proxy(),
                                                          user_agent(), false));
  else
    socket_.reset();
  if (!socket_) {
    error_ = -1;
    return false;
  }
  for (const auto &option : options_)
    socket_->SetOption(static_cast<talk_base::Socket::Option>(option.first), option.second);
  socket_->SignalReadPacket.connect(this, &TurnPort::OnReadPacket);
  if (server_protocol_ == PROTO_TCP) {
    socket_->SignalConnect.connect(this, &TurnPort::OnSocketConnect);
    socket_->SignalClose.connect(this, &TurnPort::OnSocketClose);
  }
  return true;
}

void TurnPort::OnSocketConnect(talk_base::AsyncPacketSocket *socket) {
  const talk_base::SocketAddress local = socket->GetLocalAddress();
  if (local.ip() != ip() && !local.IsLoopbackIP()) {
    thread()->Post(this, MSG_TRY_NEXT_SERVER);
    return;
  }
  if (server_address_.IsUnresolved())
    server_address_ = socket->GetRemoteAddress();
  SendAllocate();
}

void TurnPort::OnSocketClose(talk_base::AsyncPacketSocket *, int) {
  if (!allocated_)
    thread()->Post(this, MSG_TRY_NEXT_SERVER);
  allocated_ = false;
}

void TurnPort::SendAllocate() { requests_.Send(new TurnAllocateRequest(this)); }

void TurnPort::SendStunPacket(const void *data, size_t size, StunRequest *) {
  if (socket_)
    socket_->SendTo(data, size, server_address_);
}

int TurnPort::SendToServer(const void *data, size_t size) {
  if (!socket_)
    return -1;
  return socket_->SendTo(data, size, server_address_);
}

void TurnPort::AddRequestAuth(StunMessage *message) const {
  message->AddAttribute(
      std::make_unique<StunByteStringAttribute>(STUN_ATTR_USERNAME, credentials_.username));
  message->AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_REALM, realm_));
  message->AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_NONCE, nonce_));
  message->AddMessageIntegrity(key_);
}

void TurnPort::OnAllocateSuccess(const talk_base::SocketAddress &relayed, int lifetime,
                                 int asked_ms_ago) {
  allocated_ = true;
  AddAddress(relayed, kUdpProtocolName, true);
  PlanRefresh(lifetime, asked_ms_ago);
}

void TurnPort::OnAllocateError(int code, StunMessage *response) {
  if (code == TURN_ERROR_UNAUTHORIZED)
    HandleUnauthorized(response);
  else if (code == TURN_ERROR_ALLOCATION_MISMATCH)
    thread()->Post(this, MSG_ALLOCATE_MISMATCH);
  else
    thread()->Post(this, MSG_TRY_NEXT_SERVER);
}

void TurnPort::OnAllocateTimeout() { thread()->Post(this, MSG_TRY_NEXT_SERVER); }

void TurnPort::HandleUnauthorized(StunMessage *response) {
  if (!key_.empty()) {
    thread()->Post(this, MSG_TRY_NEXT_SERVER);
    return;
  }
  if (!TakeRealmAndNonce(response))
    return;
  SendAllocate();
}

void TurnPort::SetRealm(const std::string &realm) {
  if (realm == realm_ && !key_.empty())
    return;
  realm_ = realm;
  ComputeLongTermKey(credentials_.username, realm_, credentials_.password, &key_);
}

bool TurnPort::TakeRealmAndNonce(const StunMessage *response) {
  const StunByteStringAttribute *realm = response->GetByteString(STUN_ATTR_REALM);
  if (!realm)
    return false;
  SetRealm(realm->GetString());
  const StunByteStringAttribute *nonce = response->GetByteString(STUN_ATTR_NONCE);
  if (!nonce)
    return false;
  nonce_ = nonce->GetString();
  return true;
}

int TurnPort::RefreshDelayMs(int lifetime) {
  if (lifetime >= kMinRefreshLifetimeS)
    return (lifetime - kRefreshAheadS) * 1000;
  return std::min(lifetime * 500, (lifetime - 1) * 1000);
}

void TurnPort::PlanRefresh(int lifetime, int asked_ms_ago) {
  if (lifetime < 0)
    lifetime = lifetime_s_;
  // 0 (or more than 2^31 on the wire): the server keeps nothing for us to refresh.
  if (lifetime <= 0 || !allocated_)
    return;
  lifetime_s_ = lifetime = std::min(lifetime, kMaxLifetimeS);
  const int ago_ms = std::clamp(asked_ms_ago, 0, lifetime * 1000);
  allocation_end_ms_ = talk_base::Time() + static_cast<uint32_t>(lifetime * 1000 - ago_ms);
  thread()->Clear(this, MSG_ALLOCATION_LAPSED);
  thread()->PostDelayed(lifetime * 1000 - ago_ms, this, MSG_ALLOCATION_LAPSED);
  requests_.SendDelayed(new TurnRefreshRequest(this, -1),
                        std::max(0, RefreshDelayMs(lifetime) - ago_ms));
}

void TurnPort::OnRefreshFailed() {
  if (!allocated_)
    return;
  const int left_ms = static_cast<int>(allocation_end_ms_ - talk_base::Time());
  if (left_ms > 1000)
    requests_.SendDelayed(new TurnRefreshRequest(this, -1), std::min(kRefreshRetryMs, left_ms / 2));
}

// The server has dropped the allocation: relaying into it would report lost data as sent.
void TurnPort::OnAllocationLapsed() {
  if (!allocated_)
    return;
  allocated_ = false;
  lapsed_ = true;
  error_ = talk_base::kSocketErrorNotConnected;
  requests_.Clear();
  std::fprintf(stderr, "TURN port %s: the allocation on %s lapsed after %d s without a refresh\n",
               name().c_str(), server_address_.ToString().c_str(), lifetime_s_);
  std::vector<Connection *> connections;
  for (const auto &entry : this->connections())
    connections.push_back(entry.second);
  for (Connection *connection : connections)
    connection->Destroy();
  SignalAddressError(this);
}

void TurnPort::OnMessage(talk_base::Message *message) {
  switch (message->message_id) {
  case MSG_ALLOCATE_FAILED:
    break;
  case MSG_ALLOCATE_MISMATCH:
    RetryAllocation();
    break;
  case MSG_TRY_NEXT_SERVER:
    TryNextServer();
    break;
  case MSG_ALLOCATION_LAPSED:
    OnAllocationLapsed();
    break;
  default:
    Port::OnMessage(message);
  }
}

void TurnPort::RetryAllocation() {
  if (allocate_retries_ >= kMaxAllocateRetries) {
    thread()->Post(this, MSG_TRY_NEXT_SERVER);
    return;
  }
  socket_.reset();
  PrepareAddress();
  ++allocate_retries_;
}

void TurnPort::TryNextServer() {
  ++server_index_;
  if (server_index_ >= servers_.size()) {
    thread()->Post(this, MSG_ALLOCATE_FAILED);
    return;
  }
  server_address_ = servers_[server_index_].address;
  server_protocol_ = servers_[server_index_].proto;
  if (server_protocol_ == PROTO_UDP && socket_) {
    if (server_address_.port() == 0)
      server_address_.SetPort(kDefaultServerPort);
    SendAllocate();
  } else {
    socket_.reset();
    PrepareAddress();
  }
}

void TurnPort::OnReadPacket(talk_base::AsyncPacketSocket *, const char *data, size_t size,
                            const talk_base::SocketAddress &sender) {
  if (sender != server_address_ || size < kChannelDataHeaderSize)
    return;
  const uint16_t first = webrtc::LoadBigEndian16(reinterpret_cast<const uint8_t *>(data));
  if ((first & 0xC000) == 0x4000) {
    ReceiveChannelData(first, data, size);
  } else if (first == TURN_DATA_INDICATION) {
    ReceiveDataIndication(data, size);
  } else {
    if (IsStunSuccessResponseType(first) && !ValidateMessageIntegrity(data, size, key_))
      return;
    requests_.CheckResponse(data, size);
  }
}

void TurnPort::ReceiveChannelData(uint16_t channel, const char *data, size_t size) {
  const size_t length = webrtc::LoadBigEndian16(reinterpret_cast<const uint8_t *>(data + 2));
  if (length > size - kChannelDataHeaderSize)
    return;
  TurnEntry *entry = FindEntryByChannel(channel);
  if (!entry)
    return;
  DeliverFromPeer(data + kChannelDataHeaderSize, length, entry->address());
}

void TurnPort::ReceiveDataIndication(const char *data, size_t size) {
  talk_base::ByteBuffer buffer(data, size);
  TurnMessage message;
  if (!message.Read(&buffer))
    return;
  const StunAddressAttribute *peer = message.GetAddress(STUN_ATTR_XOR_PEER_ADDRESS);
  const StunByteStringAttribute *payload = message.GetByteString(STUN_ATTR_DATA);
  if (!peer || !payload)
    return;
  DeliverFromPeer(payload->bytes(), payload->length(), peer->address());
}

void TurnPort::DeliverFromPeer(const char *data, size_t size,
                               const talk_base::SocketAddress &peer) {
  if (Connection *connection = GetConnection(peer))
    connection->OnReadPacket(data, size);
  else
    Port::OnReadPacket(data, size, peer);
}

TurnEntry *TurnPort::AddEntry(const talk_base::SocketAddress &peer) {
  entries_.push_back(std::make_unique<TurnEntry>(this, next_channel_++, peer));
  return entries_.back().get();
}

TurnEntry *TurnPort::FindEntryByAddress(const talk_base::SocketAddress &address) const {
  for (const auto &entry : entries_) {
    if (entry->address() == address)
      return entry.get();
  }
  return nullptr;
}

TurnEntry *TurnPort::FindEntryByChannel(uint16_t channel) const {
  for (const auto &entry : entries_) {
    if (entry->channel() == channel)
      return entry.get();
  }
  return nullptr;
}

void TurnPort::RemoveEntry(const talk_base::SocketAddress &peer) {
  auto found =
      std::find_if(entries_.begin(), entries_.end(),
                   [&](const std::unique_ptr<TurnEntry> &e) { return e->address() == peer; });
  if (found == entries_.end())
    return;
  std::unique_ptr<TurnEntry> entry = std::move(*found);
  entries_.erase(found);
  entry->SignalDestroyed(entry.get());
}

Connection *TurnPort::CreateConnection(const Candidate &remote, CandidateSource origin) {
  if (remote.protocol() != kUdpProtocolName || origin == ORIGIN_OTHER_PORT ||
      remote.type() != kTurnCandidateType)
    return nullptr;
  AddEntry(remote.address());
  const std::vector<Candidate> &own = candidates();
  auto relayed = std::find_if(own.begin(), own.end(),
                              [](const Candidate &c) { return c.type() == kTurnCandidateType; });
  if (relayed == own.end())
    return nullptr;
  Connection *connection = new ProxyConnection(this, relayed - own.begin(), remote);
  connection->SignalDestroyed.connect(this, &TurnPort::OnConnectionDestroyed);
  AddConnection(connection);
  return connection;
}

void TurnPort::OnConnectionDestroyed(Connection *connection) {
  RemoveEntry(connection->remote_candidate().address());
}

int TurnPort::SendTo(const void *data, size_t size, const talk_base::SocketAddress &address,
                     bool payload) {
  if (lapsed_) {
    error_ = talk_base::kSocketErrorNotConnected;
    return -1;
  }
  TurnEntry *entry = FindEntryByAddress(address);
  if (!entry)
    return 0;
  if (!allocated_) {
    error_ = talk_base::kSocketErrorWouldBlock;
    return -1;
  }
  if (entry->Send(data, size, payload) < 1)
    return -1;
  return static_cast<int>(size);
}

int TurnPort::SetOption(talk_base::Socket::Option option, int value) {
  if (socket_)
    return socket_->SetOption(option, value);
  options_[option] = value;
  return 0;
}

int TurnPort::GetOption(talk_base::Socket::Option option, int *value) {
  if (socket_)
    return socket_->GetOption(option, value);
  auto stored = options_.find(option);
  if (stored == options_.end())
    return -1;
  *value = stored->second;
  return 0;
}

} // namespace cricket
