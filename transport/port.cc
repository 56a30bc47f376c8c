#include "transport/port.h"

#include "base/byte_buffer.h"
#include "base/random.h"
#include "transport/connection.h"

namespace cricket {

const char kUdpProtocolName[] = "udp";
const char kTcpProtocolName[] = "tcp";
const char kSslTcpProtocolName[] = "ssltcp";

bool ParseProtocolName(const std::string &name, TransportProtocol *protocol) {
  if (name == kUdpProtocolName)
    *protocol = PROTO_UDP;
  else if (name == kTcpProtocolName)
    *protocol = PROTO_TCP;
  else if (name == kSslTcpProtocolName)
    *protocol = PROTO_SSLTCP;
  else
    return false;
  return true;
}

Port::Port(talk_base::Thread *thread, talk_base::PacketSocketFactory *factory,
           const std::string &type, talk_base::Network *network, uint32_t ip, int min_port,
           int max_port)
    : thread_(thread), factory_(factory), type_(type), network_(network), ip_(ip),
      min_port_(min_port), max_port_(max_port),
      username_fragment_(talk_base::CreateRandomString(kCredentialLength)),
      password_(talk_base::CreateRandomString(kCredentialLength)) {}

Port::~Port() {
  // Connections go without their destroyed signal.
  std::map<talk_base::SocketAddress, Connection *> doomed;
  doomed.swap(connections_);
  for (auto &entry : doomed)
    delete entry.second;
}

void Port::AddAddress(const talk_base::SocketAddress &address, const std::string &protocol,
                      bool final) {
  for (const Candidate &known : candidates_) {
    if (known.address() == address && known.protocol() == protocol)
      return;
  }
  candidates_.emplace_back(name_, protocol, address, preference_, username_fragment_, password_,
                           type_, network_ ? network_->name : std::string(),
                           network_ ? network_->kind : 0, generation_);
  if (final)
    SignalAddressReady(this);
}

void Port::AddConnection(Connection *connection) {
  connections_[connection->remote_candidate().address()] = connection;
  connection->SignalDestroyed.connect(this, &Port::OnConnectionDestroyed);
  SignalConnectionCreated(this, connection);
}

Connection *Port::GetConnection(const talk_base::SocketAddress &remote) const {
  auto entry = connections_.find(remote);
  return entry == connections_.end() ? nullptr : entry->second;
}

bool Port::GetStunMessage(const char *data, size_t size, const talk_base::SocketAddress &sender,
                          std::unique_ptr<StunMessage> *out, std::string *remote_username) {
  out->reset();
  remote_username->clear();
  talk_base::ByteBuffer buffer(data, size);
  auto message = std::make_unique<StunMessage>();
  if (!message->Read(&buffer) || buffer.Length() > 0)
    return false;

  const StunByteStringAttribute *username = message->GetByteString(STUN_ATTR_USERNAME);
  const std::string text = username ? username->GetString() : std::string();
  const std::string &fragment = username_fragment_;
  const bool long_enough = text.size() >= fragment.size();

  if (message->type() == STUN_BINDING_REQUEST) {
    if (!long_enough)
      return true;
    if (text.compare(0, fragment.size(), fragment) != 0) {
      SendBindingErrorResponse(message.get(), sender, STUN_ERROR_BAD_REQUEST,
                               STUN_ERROR_REASON_BAD_REQUEST);
      return true;
    }
    *remote_username = text.substr(fragment.size());
  } else if (message->type() == STUN_BINDING_RESPONSE ||
             message->type() == STUN_BINDING_ERROR_RESPONSE) {
    if (!long_enough || text.compare(text.size() - fragment.size(), fragment.size(), fragment) != 0)
      return true;
    if (message->type() == STUN_BINDING_ERROR_RESPONSE && !message->GetErrorCode())
      return true;
    *remote_username = text.substr(0, text.size() - fragment.size());
  } else {
    return true;
  }
  *out = std::move(message);
  return true;
}

void Port::OnReadPacket(const char *data, size_t size, const talk_base::SocketAddress &sender) {
  std::unique_ptr<StunMessage> message;
  std::string remote_username;
  if (!GetStunMessage(data, size, sender, &message, &remote_username) || !message)
    return;
  if (message->type() == STUN_BINDING_REQUEST)
    SignalUnknownAddress(this, sender, message.release(), remote_username);
}

void Port::SendResponse(const StunMessage *request, const talk_base::SocketAddress &to,
                        uint16_t type, std::unique_ptr<StunAttribute> last) {
  const StunByteStringAttribute *username = request->GetByteString(STUN_ATTR_USERNAME);
  if (!username)
    return;
  StunMessage response;
  response.SetType(type);
  response.SetTransactionId(request->transaction_id());
  response.AddAttribute(
      std::make_unique<StunUInt32Attribute>(STUN_ATTR_SYSTEM_MARKER, kStunSystemMarker));
  response.AddAttribute(
      std::make_unique<StunByteStringAttribute>(STUN_ATTR_USERNAME, username->GetString()));
  response.AddAttribute(std::move(last));
  talk_base::ByteBuffer buffer;
  response.Write(&buffer);
  SendTo(buffer.Data(), buffer.Length(), to, false);
}

void Port::SendBindingResponse(const StunMessage *request, const talk_base::SocketAddress &to) {
  if (!request->GetByteString(STUN_ATTR_USERNAME))
    return;
  SendResponse(request, to, STUN_BINDING_RESPONSE,
               std::make_unique<StunAddressAttribute>(STUN_ATTR_MAPPED_ADDRESS, to));
  if (Connection *connection = GetConnection(to))
    connection->ReceivedPing();
}

void Port::SendBindingErrorResponse(const StunMessage *request, const talk_base::SocketAddress &to,
                                    int code, const std::string &reason) {
  auto error = CreateStunErrorCodeAttribute();
  error->SetPeerCode(code);
  error->SetReason(reason);
  SendResponse(request, to, STUN_BINDING_ERROR_RESPONSE, std::move(error));
}

void Port::Start() {
  if (lifetime_ != LT_PRESTART)
    return;
  lifetime_ = LT_PRESTARTED;
  thread_->PostDelayed(kLifetimeMs, this, kLifetimeMessageId);
}

void Port::OnMessage(talk_base::Message *) {
  lifetime_ = LT_POSTTIMEOUT;
  DestroyIfDead();
}

void Port::OnConnectionDestroyed(Connection *connection) {
  auto entry = connections_.find(connection->remote_candidate().address());
  if (entry != connections_.end() && entry->second == connection)
    connections_.erase(entry);
  DestroyIfDead();
}

void Port::DestroyIfDead() {
  if (lifetime_ != LT_POSTTIMEOUT || !connections_.empty() || destroyed_)
    return;
  destroyed_ = true;
  SignalDestroyed(this);
  // Deferred: this may run inside a connection's own signal.
  thread_->Dispose(this);
}

} // namespace cricket
