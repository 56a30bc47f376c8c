/*
 * Keeps one record per peer, holding its transport and media receiver, and passes work between the
 * engine thread and the "network" thread. Outgoing packets are copied and posted to the network
 * thread; transport events are posted back to the engine thread, where OnMessage turns them into
 * statistics and observer calls. Received media skips the queue and goes straight to the receiver.
 * The map of records is shared: the engine thread changes it under the exclusive lock, and packet
 * handling reads it under the shared one. Calls for a peer without a record do nothing or return
 * an empty value.
 */
#include "libvoip/transport_manager/transport_mgr_impl.h"

#include <utility>

#include "base/msg_data.h"
#include "base/text_encoding.h"
#include "libvoip/voip2/protocol/signaling_data_reader.h"
#include "libvoip/voip2/protocol/signaling_data_writer.h"
#include "transport/media_packet_type.h"

namespace voip {
namespace {

using PeerData = talk_base::MsgData<std::string>;
using StateData = talk_base::MsgData<std::string, ConnectionState, cricket::Candidate,
                                     ConnectionState, cricket::Candidate>;
using ZrtpData = talk_base::MsgData<std::string, ZrtpSession::ZrtpState, int, std::string>;
using SendData = talk_base::MsgData<std::string, bool, bool, std::vector<unsigned char>>;

// Any protocol other than TCP and SSL, including a value added later, is treated as UDP.
cricket::TransportProtocol ProtocolOf(voip2::RelayServerEntry::Protocol protocol) {
  switch (protocol) {
  case voip2::RelayServerEntry::kTcp:
    return cricket::PROTO_TCP;
  case voip2::RelayServerEntry::kSsl:
    return cricket::PROTO_SSLTCP;
  default:
    return cricket::PROTO_UDP;
  }
}

// The separator depends on the text, not on the position in `entries`, so a second call continues
// the same list: {"a:1", "b:2"} with "UDP:" and then {"c:3"} with "TCP:" give
// "UDP:a:1;UDP:b:2;TCP:c:3".
void AppendList(const std::vector<std::string> &entries, const char *prefix, std::string *text) {
  for (const std::string &entry : entries) {
    if (!text->empty())
      *text += ";";
    *text += prefix + entry;
  }
}

} // namespace

TransportMgrImpl::TransportMgrImpl(TransportMgrObserver *observer, talk_base::Thread *engine_thread,
                                   voip2::CodecSettings codecs, TransportMgrSettings settings)
    : observer_(observer), codecs_(std::move(codecs)), settings_(std::move(settings)),
      engine_thread_(engine_thread), network_thread_(talk_base::CreateNamedThread("network")),
      capture_(std::make_unique<RtpDump>(settings_.work_directory)) {
  // kFlagsStarted records that the network thread runs. Without it CreateTransport refuses every
  // peer, so no record can exist without a running thread.
  if (network_thread_ && network_thread_->Start()) {
    proxy_.type = talk_base::ProxyKind::None;
    proxy_.autodetect = true;
    network_flags_ |= kFlagsStarted;
  }
}

// Capture stops first because StopCapture still calls into the transports of `peers_`.
TransportMgrImpl::~TransportMgrImpl() {
  StopCapture();
  // Transports left by the engine stop on the network thread before it goes.
  for (auto &entry : peers_)
    entry.second->transport.reset();
  network_thread_.reset();
  // Comes last, when no transport or network thread is left to post: events still queued for this
  // object are dropped instead of being delivered after its destruction.
  engine_thread_->Clear(this);
}

// Takes no lock. That is enough on the engine thread, the only one that adds or removes records;
// code on the network thread has to look up under `lock_` instead. The pointer stays valid until
// DestroyTransport removes the peer.
TransportMgrImpl::PeerRecord *TransportMgrImpl::Find(const std::string &peer) {
  auto entry = peers_.find(peer);
  return entry == peers_.end() ? nullptr : entry->second.get();
}

// Fails for a peer that already has a transport. The record is fully set up before it enters the
// map, so the network side can't find a half-built one, and on failure there is nothing to take
// out again.
bool TransportMgrImpl::CreateTransport(const std::string &peer, MediaPacketsReceiver *receiver,
                                       int call_id, bool pstn, bool defer,
                                       const im::SessionAllocPrms &servers) {
  engine_checker_.Check(__func__);
  if (Find(peer) || !(network_flags_ & kFlagsStarted))
    return false;
  auto record = std::make_unique<PeerRecord>();
  record->peer = peer;
  record->receiver = receiver;
  record->call_id = call_id;
  record->transport = std::make_unique<JTransport>(network_thread_.get(), this, capture_.get(),
                                                   settings_.gateway, settings_.adapters);
  // With `user_agent_seen` preset, OnRemoteSignalingData doesn't wait for a "useragent" object and
  // skips the ZRTP hash and jitter buffer flags for this peer.
  if (pstn) {
    record->user_agent_seen = true;
    record->peer_media_state = kPstnPeerState;
  }
  ApplyServerConfig(record.get(), servers);
  // A capture session that can't be opened doesn't fail the call; the transport just runs without
  // capture. StartCapture is stricter and gives up on the first such failure.
  if (capture_active_ && capture_->OpenSession(peer))
    record->transport->SetCaptureEnabled(true);
  if (!record->transport->Init(peer, pstn, defer, proxy_)) {
    capture_->CloseSession(peer);
    return false;
  }
  // Only the insertion needs the lock, so packets of other peers aren't held up while the new
  // transport is set up.
  lock_.LockExclusive();
  peers_[peer] = std::move(record);
  lock_.UnlockExclusive();
  return true;
}

// The record is taken out under the exclusive lock but destroyed after its release. Getting the
// lock means that no packet handler is still using the record, and later ones no longer find it.
// Stopping the transport under the lock could deadlock, since it stops on the network thread,
// which may itself be waiting for the lock.
void TransportMgrImpl::DestroyTransport(const std::string &peer) {
  engine_checker_.Check(__func__);
  std::unique_ptr<PeerRecord> record;
  lock_.LockExclusive();
  auto entry = peers_.find(peer);
  if (entry != peers_.end()) {
    record = std::move(entry->second);
    peers_.erase(entry);
  }
  lock_.UnlockExclusive();
  if (!record)
    return;
  record->transport.reset();
  // Follows the transport's destruction, so the session isn't closed under a transport that may
  // still write to it.
  capture_->CloseSession(peer);
}

// Null when no provider is set or the provider has no object at the moment; callers test the
// result. It is fetched anew for each report, not kept.
call_stat::MediaCallStat *TransportMgrImpl::Stats() const {
  return settings_.call_stat ? settings_.call_stat() : nullptr;
}

void TransportMgrImpl::SetServerConfig(const std::string &peer,
                                       const im::SessionAllocPrms &servers) {
  engine_checker_.Check(__func__);
  if (PeerRecord *record = Find(peer))
    ApplyServerConfig(record, servers);
}

// Joins both lists into the signaling text form, UDP relays first, and lets SignalingDataReader
// parse it, so relays from the allocation and from signaling go through the same parser.
// Credentials supplied with the allocation take precedence over derived ones.
std::vector<cricket::RelayServerConfig>
TransportMgrImpl::RelayList(const im::SessionAllocPrms &servers,
                            const std::string &relay_password) {
  std::string text;
  AppendList(servers.udp_relays, "UDP:", &text);
  AppendList(servers.tcp_relays, "TCP:", &text);
  std::string username = servers.relay_username;
  std::string password = servers.relay_credential;
  if (username.empty()) {
    // The session's own relay credentials; without the deployment's password there are none.
    if (relay_password.empty())
      return {};
    // The binary id becomes text with two hex digits per byte, so bytes 0x0A 0xF1 turn into "0af1"
    // and the user name has twice kSize characters.
    username = talk_base::hex_encode(reinterpret_cast<const char *>(servers.relay_id.data()),
                                     im::SessionGuid::kSize);
    password = relay_password;
  }
  std::vector<cricket::RelayServerConfig> relays;
  for (const voip2::RelayServerEntry &entry :
       voip2::SignalingDataReader::ReadRelayServers(text, username, password)) {
    // An entry with several addresses stays one relay with several ports sharing one set of
    // credentials.
    cricket::RelayServerConfig config;
    for (const auto &address : entry.addresses) {
      cricket::ProtocolAddress port;
      port.address = address.first;
      port.proto = ProtocolOf(address.second);
      config.ports.push_back(port);
    }
    config.credentials.username = entry.username;
    config.credentials.password = entry.password;
    relays.push_back(config);
  }
  return relays;
}

void TransportMgrImpl::ApplyServerConfig(PeerRecord *record, const im::SessionAllocPrms &servers) {
  if (!record->transport)
    return;
  std::string stun;
  std::vector<cricket::RelayServerConfig> relays;
  // The suffix is looked for anywhere in the peer id, not only at its end. Group chat peers get an
  // empty STUN address and no relays, and these are still reported and set, replacing earlier
  // servers. For other peers only the first STUN server counts; the default host is the fallback
  // for an empty list.
  if (record->peer.find(kGroupChatSuffix) == std::string::npos) {
    relays = RelayList(servers, settings_.relay_password);
    if (!servers.stun.empty())
      stun = servers.stun.front();
    else if (!settings_.default_stun_host.empty())
      stun = settings_.default_stun_host + ":" +
             std::to_string(TransportMgrSettings::kDefaultStunPort);
  }
  if (call_stat::MediaCallStat *stats = Stats()) {
    stats->ReportStunServer(record->call_id, stun);
    stats->ReportRelayServers(record->call_id, relays);
  }
  record->transport->SetServers(stun, relays);
}

// The first text for a peer is full; later ones carry just the candidates chosen with `full` false
// and the state flags, unless `force_full` is set. Building the text already counts as sending it,
// so a caller that drops the first one must ask for a full one next time, or the peer misses the
// codecs and the ZRTP hash.
std::string TransportMgrImpl::GetLocalDescription(const std::string &peer, bool force_full) {
  engine_checker_.Check(__func__);
  PeerRecord *record = Find(peer);
  if (!record)
    return std::string();
  const bool full = !record->description_sent || force_full;
  record->description_sent = true;
  voip2::SignalingDataWriter writer;
  std::vector<cricket::Candidate> candidates;
  record->transport->GetLocalCandidates(&candidates, full);
  writer.WriteCandidate(candidates);
  // All flags go out, not only the media bits; the receiving side picks out kFlagAudio and
  // kFlagVideo in OnRemoteSignalingData.
  writer.WriteUserAgentState(static_cast<uint32_t>(network_flags_));
  if (full) {
    writer.WriteUserAgent(settings_.library_build,
                          settings_.client_version ? settings_.client_version() : std::string(),
                          settings_.library_build_number);
    writer.WriteCodecs(codecs_);
    writer.WriteJbFlags(kJbFlags);
    const std::string hash = record->transport->GetZrtpHash();
    if (!hash.empty())
      writer.WriteZrtpHash(hash);
  }
  return writer.ToString();
}

// Handles the one-time part, then the media state, and passes the whole text to the transport
// last, so the peer's ZRTP hash is in place before the transport sees the remote candidates.
void TransportMgrImpl::OnRemoteSignalingData(const std::string &peer, const std::string &text) {
  engine_checker_.Check(__func__);
  PeerRecord *record = Find(peer);
  if (!record)
    return;
  voip2::SignalingDataReader reader(text);
  if (!record->user_agent_seen) {
    // The root is tested first because a text that isn't a JSON object can't be indexed by name.
    // Until a "useragent" object arrives, the block runs again for each text, including the jitter
    // buffer flags.
    if (reader.root().isObject() && reader.root()["useragent"].isObject()) {
      record->user_agent_seen = true;
      std::string hash;
      reader.ReadZrtpHash(&hash);
      record->transport->SetPeerZrtpHash(hash);
    }
    uint32_t jb_flags = 0;
    if (reader.ReadJbFlags(&jb_flags))
      observer_->OnRemoteStreamValue(peer, jb_flags);
  }
  uint32_t state = 0;
  // The second condition lets the first state through even if it equals the preset one, such as
  // kPstnPeerState. After that, repeats are dropped, while a change in any bit reports both media
  // again.
  if (reader.ReadUserAgentState(&state) &&
      (state != record->peer_media_state || !record->peer_media_state_reported)) {
    record->peer_media_state = state;
    record->peer_media_state_reported = true;
    const bool audio = (state & kFlagAudio) != 0;
    const bool video = (state & kFlagVideo) != 0;
    if (call_stat::MediaCallStat *stats = Stats())
      stats->ReportPeerMediaState(record->call_id, audio, video);
    observer_->OnRemoteMediaChanged(peer, audio, video);
  }
  record->transport->OnRemoteDescription(text);
}

void TransportMgrImpl::EnableFastConnect(const std::string &peer) {
  engine_checker_.Check(__func__);
  if (PeerRecord *record = Find(peer))
    record->transport->SetFastConnect(true);
}

void TransportMgrImpl::ReleaseDeferredCandidates(const std::string &peer) {
  engine_checker_.Check(__func__);
  if (PeerRecord *record = Find(peer))
    record->transport->ReleaseDeferredCandidates();
}

// Empty until a ZRTP state change has brought the string, as well as for an unknown peer.
std::string TransportMgrImpl::GetSas(const std::string &peer) {
  engine_checker_.Check(__func__);
  PeerRecord *record = Find(peer);
  return record ? record->sas : std::string();
}

// Copies the data, so the caller may reuse its buffer at once. The peer isn't checked here but
// when the message runs on the network thread; a packet whose peer has gone by then is dropped.
void TransportMgrImpl::SendPacket(const std::string &peer, bool audio, bool rtcp,
                                  const unsigned char *data, unsigned size) {
  if (!network_thread_ || !data)
    return;
  network_thread_->Post(
      this, kSendPacket,
      new SendData(true, peer, audio, rtcp, std::vector<unsigned char>(data, data + size)));
}

// Builds an RTCP APP packet. Data that isn't a multiple of four bytes is refused, because RTCP
// counts its length in 32-bit words.
void TransportMgrImpl::SendRtcpApp(const std::string &peer, unsigned subtype, unsigned name,
                                   const unsigned char *data, unsigned size) {
  if (!data || size % 4 != 0 || !Find(peer))
    return;
  // RTCP stores the word count minus one. Header, SSRC and name take three words, so 8 bytes of
  // data make a 20-byte packet of five words and a length of 8 / 4 + 2 = 4.
  const unsigned length = size / 4 + 2;
  // 0x80 is RTP version 2 without padding, the low five bits carry the subtype (5 gives 0x85), and
  // 204 is the APP packet type. The four zero bytes are the SSRC.
  std::vector<unsigned char> packet = {static_cast<unsigned char>(0x80 | (subtype & 0x1F)),
                                       204,
                                       static_cast<unsigned char>(length >> 8),
                                       static_cast<unsigned char>(length),
                                       0,
                                       0,
                                       0,
                                       0,
                                       static_cast<unsigned char>(name >> 24),
                                       static_cast<unsigned char>(name >> 16),
                                       static_cast<unsigned char>(name >> 8),
                                       static_cast<unsigned char>(name)};
  packet.insert(packet.end(), data, data + size);
  SendPacket(peer, true, true, packet.data(), static_cast<unsigned>(packet.size()));
}

// Changes just the two media bits; assigning the whole value would lose kFlagsStarted and block
// CreateTransport. Peers learn the new flags from the next GetLocalDescription.
void TransportMgrImpl::SetMediaFlags(bool audio, bool video) {
  engine_checker_.Check(__func__);
  network_flags_ = audio ? (network_flags_ | kFlagAudio) : (network_flags_ & ~kFlagAudio);
  network_flags_ = video ? (network_flags_ | kFlagVideo) : (network_flags_ & ~kFlagVideo);
  for (auto &entry : peers_)
    entry.second->transport->RefreshDescription();
}

// Read when CreateTransport initializes a transport; nothing is passed to transports that already
// exist. Replaces the autodetect setting of the constructor.
void TransportMgrImpl::SetProxy(const talk_base::ProxyInfo &proxy) { proxy_ = proxy; }

// Capture covers all current peers or none: every session is opened before the first transport is
// switched on, so a failure needs no transport switched off. A running capture is ended first, and
// after a failed start none is running.
bool TransportMgrImpl::StartCapture(const std::string &name) {
  engine_checker_.Check(__func__);
  if (capture_active_)
    StopCapture();
  if (!capture_->Start(name))
    return false;
  for (auto &entry : peers_) {
    if (!capture_->OpenSession(entry.first)) {
      capture_->Stop();
      return false;
    }
  }
  for (auto &entry : peers_)
    entry.second->transport->SetCaptureEnabled(true);
  capture_active_ = true;
  return true;
}

// Transports are switched off before the capture they write to is stopped. Does nothing when no
// capture is active.
void TransportMgrImpl::StopCapture() {
  engine_checker_.Check(__func__);
  if (!capture_active_)
    return;
  for (auto &entry : peers_)
    entry.second->transport->SetCaptureEnabled(false);
  capture_active_ = false;
  capture_->Stop();
}

// The unnamed last argument is ignored, and `flag_b` becomes `defer` of the six-argument overload.
bool TransportMgrImpl::CreateTransport(const std::string &peer_id, MediaPacketsReceiver *receiver,
                                       int call_id, bool pstn, bool flag_b,
                                       const im::SessionAllocPrms &allocation, bool) {
  return CreateTransport(peer_id, receiver, call_id, pstn, flag_b, allocation);
}

void TransportMgrImpl::EnablePeerChannels(const std::string &peer_id) {
  EnableFastConnect(peer_id);
}

std::string TransportMgrImpl::GetPeerSas(const std::string &peer_id) { return GetSas(peer_id); }

void TransportMgrImpl::SendRtcpApp(const std::string &peer_id, uint8_t subtype, const char name[4],
                                   const uint8_t *data, size_t length) {
  // The name is the engine's 32-bit value as it lies in memory, first byte lowest: "BYE " is
  // 0x20455942 and leaves as 0x20 0x45 0x59 0x42, the bytes the telephone gateway reads.
  const unsigned value = static_cast<unsigned>(static_cast<uint8_t>(name[3])) << 24 |
                         static_cast<unsigned>(static_cast<uint8_t>(name[2])) << 16 |
                         static_cast<unsigned>(static_cast<uint8_t>(name[1])) << 8 |
                         static_cast<uint8_t>(name[0]);
  // An unsigned name instead of a char pointer selects the overload that builds the packet, so
  // this doesn't call itself.
  SendRtcpApp(peer_id, unsigned{subtype}, value, data, static_cast<unsigned>(length));
}

void TransportMgrImpl::SetNetworkFlags(bool audio_sent, bool video_allowed) {
  SetMediaFlags(audio_sent, video_allowed);
}

void TransportMgrImpl::SetProxyInfo(const talk_base::ProxyInfo &proxy) { SetProxy(proxy); }

void TransportMgrImpl::SetPeerAllocation(const std::string &peer_id,
                                         const im::SessionAllocPrms &allocation) {
  SetServerConfig(peer_id, allocation);
}

void TransportMgrImpl::StartConnect(const std::string &peer_id) {
  ReleaseDeferredCandidates(peer_id);
}

bool TransportMgrImpl::StartPacketCapture(const std::string &name) { return StartCapture(name); }

void TransportMgrImpl::StopPacketCapture() { StopCapture(); }

// For callers that don't know the packet's kind. The second byte holds the RTCP packet type or the
// RTP payload type, hence the minimum of two bytes.
void TransportMgrImpl::SendTransportMsg(const std::string &peer_id, const uint8_t *data,
                                        size_t length) {
  if (!data || length < 2)
    return;
  bool audio = true;
  const bool rtcp = ClassifyPacket(data[1], &audio);
  SendPacket(peer_id, audio, rtcp, data, static_cast<unsigned>(length));
}

void TransportMgrImpl::SendMediaPacket(const std::string &peer_id, bool audio, bool rtcp,
                                       const uint8_t *data, size_t length) {
  SendPacket(peer_id, audio, rtcp, data, static_cast<unsigned>(length));
}

// Like the other event callbacks below, posts the peer's id and not its record: the peer may be
// destroyed before the message runs, and the lookup then finds nothing.
void TransportMgrImpl::OnLocalDescriptionReady(const std::string &peer) {
  engine_thread_->Post(this, kLocalDescriptionReady, new PeerData(true, peer));
}

void TransportMgrImpl::OnLocalCandidatesChanged(const std::string &peer) {
  engine_thread_->Post(this, kLocalCandidatesChanged, new PeerData(true, peer));
}

void TransportMgrImpl::OnConnectionState(const std::string &peer, ConnectionState audio,
                                         const cricket::Candidate &audio_local,
                                         ConnectionState video,
                                         const cricket::Candidate &video_local) {
  engine_thread_->Post(this, kConnectionState,
                       new StateData(true, peer, audio, audio_local, video, video_local));
}

void TransportMgrImpl::OnZrtpState(const std::string &peer, ZrtpSession::ZrtpState state, int code,
                                   const std::string &sas) {
  engine_thread_->Post(this, kZrtpState, new ZrtpData(true, peer, state, code, sas));
}

// The shared lock is held while the receiver runs, so once DestroyTransport returns, the receiver
// gets no more packets for that peer. For the same reason a receiver must not create or destroy
// transports from this call, as that would wait for its own lock.
void TransportMgrImpl::OnMediaPacket(const std::string &peer, bool audio, const unsigned char *data,
                                     size_t size) {
  GateLock::SharedScope hold(lock_);
  auto entry = peers_.find(peer);
  if (entry != peers_.end() && entry->second->receiver)
    entry->second->receiver->OnMediaPacket(peer, audio, data, size);
}

// Serves both threads: kSendPacket arrives on the network thread, the events on the engine thread.
// The data is freed here however the handler leaves its switch, so a case may move values out of
// it but must not delete or keep it.
void TransportMgrImpl::OnMessage(talk_base::Message *message) {
  HandleEngineMessage(message->message_id, message->pdata);
  delete message->pdata;
}

void TransportMgrImpl::HandleEngineMessage(uint32_t id, talk_base::MessageData *data) {
  switch (id) {
  case kSendPacket: {
    auto *send = static_cast<SendData *>(data);
    // Runs on the network thread, hence the locked lookup instead of Find. Holding the lock
    // through SendPacket keeps the transport from being destroyed meanwhile.
    GateLock::SharedScope hold(lock_);
    auto entry = peers_.find(send->v1);
    if (entry != peers_.end())
      entry->second->transport->SendPacket(send->v2, std::move(send->v4));
    break;
  }
  case kLocalDescriptionReady:
    if (Find(static_cast<PeerData *>(data)->v1))
      observer_->OnTransportReady(static_cast<PeerData *>(data)->v1);
    break;
  case kLocalCandidatesChanged:
    if (Find(static_cast<PeerData *>(data)->v1))
      observer_->OnLocalDescriptionChanged(static_cast<PeerData *>(data)->v1);
    break;
  case kConnectionState: {
    auto *state = static_cast<StateData *>(data);
    PeerRecord *record = Find(state->v1);
    if (!record)
      break;
    // Compared before the fields are overwritten. Statistics get every event, so a new candidate
    // with unchanged states reaches them, while the observer hears only of a changed audio or
    // video state.
    const bool changed = state->v2 != record->audio_state || state->v4 != record->video_state;
    record->audio_state = state->v2;
    record->video_state = state->v4;
    if (call_stat::MediaCallStat *stats = Stats())
      stats->ReportConnection(record->call_id, state->v2, state->v3, state->v4, state->v5);
    if (changed)
      observer_->OnConnectionStateChanged(state->v1, state->v2, state->v4);
    break;
  }
  case kZrtpState: {
    auto *zrtp = static_cast<ZrtpData *>(data);
    PeerRecord *record = Find(zrtp->v1);
    if (!record)
      break;
    if (call_stat::MediaCallStat *stats = Stats())
      stats->ReportZrtpState(record->call_id, zrtp->v2, zrtp->v3);
    // A repeated state ends here, after the statistics got it with its code; its SAS isn't taken
    // over.
    if (zrtp->v2 == record->zrtp_state)
      break;
    record->zrtp_state = zrtp->v2;
    // Stored before the observer is told, so GetSas already returns the new string from within
    // that callback.
    record->sas = zrtp->v4;
    observer_->OnZrtpStateChanged(zrtp->v1, zrtp->v2);
    break;
  }
  default:
    break;
  }
}

} // namespace voip
