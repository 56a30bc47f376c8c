/*
 * Carries a call's audio and video packets over up to four transport channels, with a ZRTP session
 * protecting them, and tells an observer about candidates, connection state and session state.
 * Public methods pass closures to the network thread, where timers and channel signals also
 * arrive, so the working state needs no lock. Init builds the session, transport and first
 * channels; port range and allocator flags must be set before it. Candidates gather until a
 * delivery announces them, and the remote description can add channels. Stop takes everything
 * down, after which Init fails.
 */
#include "libvoip/transport_manager/j_transport.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "base/thread_call.h"
#include "base/time_utils.h"
#include "libvoip/voip2/protocol/signaling_data_reader.h"
#include "transport/media_packet_type.h"
#include "transport/transport_channel.h"

namespace voip {
namespace {

// The relay types are tested before the protocol, so a relayed route over UDP still counts as
// relayed. Any protocol other than "udp" is reported as TCP.
ConnectionState StateOf(bool writable, const cricket::Candidate &local) {
  if (!writable)
    return kConnectionStateInitial;
  const std::string &type = local.type();
  if (type == cricket::kRelayCandidateType || type == cricket::kRelayPeerCandidateType ||
      type == cricket::kTurnCandidateType)
    return kConnectionStateRelayed;
  return local.protocol() == "udp" ? kConnectionStateUdp : kConnectionStateTcp;
}

} // namespace

// A name's position is the index into channels_, routes_ and turn_seen_, so the order must agree
// with the kAudioRtp group of constants. Remote candidates are matched to channels by these names.
const char *const JTransport::kChannelNames[kChannelCount] = {"audio_rtp", "video_rtp",
                                                              "audio_rtcp", "video_rtcp"};

int JTransport::ChannelIndex(const std::string &name) {
  for (int i = 0; i < kChannelCount; ++i)
    if (name == kChannelNames[i])
      return i;
  return -1;
}

JTransport::JTransport(talk_base::Thread *network_thread, JTransportObserver *observer,
                       RtpDump *capture, GatewayCredentials gateway,
                       talk_base::BasicNetworkManager::AdapterSource adapters)
    : network_thread_(network_thread), network_checker_("JTransport", network_thread),
      observer_(observer), capture_(capture), gateway_(std::move(gateway)),
      network_manager_(adapters ? std::make_unique<talk_base::BasicNetworkManager>(adapters)
                                : std::make_unique<talk_base::BasicNetworkManager>()),
      allocator_(std::make_unique<cricket::BasicPortAllocator>(network_manager_.get())) {
  network_thread_->Post(this, kConstructed);
}

JTransport::~JTransport() { Stop(); }

// Returns after the work has run, which is why callers may capture locals by reference and read
// results afterwards.
void JTransport::SendToNetwork(uint32_t id, const std::function<void()> &work) {
  // Everything posted before the call runs first.
  talk_base::WaitForPosted(network_thread_, this, kBarrier);
  talk_base::SendCall(network_thread_, this, id, work);
}

// Returns before the work has run, so the closure must own its data: the callers copy their
// arguments or, for a packet, move it in.
void JTransport::PostToNetwork(uint32_t id, std::function<void()> work) {
  talk_base::PostCall(network_thread_, this, id, std::move(work));
}

// Posted closures are run by RunCall. What remains are the plain timer messages; kConstructed has
// no case and does nothing here.
void JTransport::OnMessage(talk_base::Message *message) {
  if (talk_base::RunCall(message))
    return;
  switch (message->message_id) {
  case kGatheringTimeout:
    OnGatheringTimeout();
    break;
  case kDeliverCandidates:
    DeliverCandidates();
    break;
  case kZrtpTimer:
    OnZrtpTimer();
    break;
  default:
    break;
  }
}

bool JTransport::Init(const std::string &name, bool pstn, bool defer,
                      const talk_base::ProxyInfo &proxy) {
  bool made = false;
  SendToNetwork(kInit, [&] { made = MakeTransport(name, pstn, defer, proxy); });
  return made;
}

// Takes the parts down from user to used: channels, transport, allocator, network manager. The
// final Clear drops queued timers and closures that hold this object. A second call finds null
// pointers and does no harm, so the destructor may follow an explicit Stop. The candidate lists
// are kept.
void JTransport::Stop() {
  SendToNetwork(kStop, [this] {
    if (transport_) {
      for (int index : {kAudioRtp, kAudioRtcp, kVideoRtp, kVideoRtcp})
        transport_->DestroyChannel(kChannelNames[index]);
    }
    channels_.fill(nullptr);
    transport_.reset();
    allocator_.reset();
    network_manager_.reset();
    zrtp_.reset();
    zrtp_timer_running_ = false;
    network_thread_->Clear(this);
  });
}

// Read once, in MakeTransport, so a later call has no effect on a transport already made. A
// minimum above the maximum leaves the allocator's own range in place.
void JTransport::SetPortRange(int minimum, int maximum) {
  SendToNetwork(kSetPortRange, [&] {
    min_port_ = minimum;
    max_port_ = maximum;
  });
}

void JTransport::SetCaptureEnabled(bool enabled) {
  SendToNetwork(kSetCaptureEnabled, [&] { capture_enabled_ = enabled; });
}

void JTransport::SetAllocatorFlags(int flags) {
  SendToNetwork(kSetAllocatorFlags, [&] { allocator_flags_ = flags; });
}

void JTransport::SendPacket(bool audio, std::vector<unsigned char> packet) {
  PostToNetwork(kSendPacket, [this, audio, packet = std::move(packet)]() mutable {
    // Byte 1 is read below, hence the minimum of 2; the upper limit is the size of the stack
    // buffer.
    if (packet.size() < 2 || packet.size() > kPacketCapacity || !transport_ || !zrtp_)
      return;
    int channel = kAudioRtp;
    // Without a video channel both media share audio_rtp, so the audio flag goes into byte 1,
    // where the receiving side's RestoreRtcpType looks for it. With separate channels the channel
    // itself tells them apart, and RTCP uses the RTP channel if it has none of its own.
    if (!channels_[kVideoRtp]) {
      packet[1] = MarkRtcpType(packet[1], audio);
    } else {
      const bool rtcp = ClassifyPacket(packet[1]);
      if (audio)
        channel = rtcp && channels_[kAudioRtcp] ? kAudioRtcp : kAudioRtp;
      else
        channel = rtcp && channels_[kVideoRtcp] ? kVideoRtcp : kVideoRtp;
    }
    // Protection works in place and may lengthen the packet, so it gets a copy with the full
    // capacity. The original stays readable for Capture.
    uint8_t buffer[kPacketCapacity];
    std::memcpy(buffer, packet.data(), packet.size());
    size_t protected_size = 0;
    if (!zrtp_->ProtectOutgoing(buffer, packet.size(), &protected_size, sizeof(buffer)))
      return;
    transport_->SendPacket(kChannelNames[channel], reinterpret_cast<const char *>(buffer),
                           protected_size);
    Capture(true, audio, channel, packet.data(), packet.size());
  });
}

void JTransport::SetServers(const std::string &stun_server,
                            const std::vector<cricket::RelayServerConfig> &relays) {
  PostToNetwork(kSetServers, [=] {
    if (!allocator_)
      return;
    // An empty STUN server keeps the address set before, while the relay list is replaced even by
    // an empty one.
    if (!stun_server.empty()) {
      talk_base::SocketAddress address;
      address.FromString(stun_server);
      address.ResolveIP();
      allocator_->SetStunAddress(address);
    }
    allocator_->SetRelayServers(relays);
    // Channels that were already asked to connect began with the earlier servers, so they are
    // asked again.
    if (transport_ && transport_->connect_requested())
      transport_->ConnectChannels(true);
  });
}

void JTransport::OnRemoteDescription(const std::string &text) {
  PostToNetwork(kRemoteDescription, [=] {
    std::vector<cricket::Candidate> candidates;
    if (!transport_ || !voip2::SignalingDataReader(text).ReadCandidate(&candidates) ||
        candidates.empty())
      return;
    // Taken before the loop, which may create the video channel. From then on video has a state of
    // its own, and the observer is told at once.
    const bool had_video = channels_[kVideoRtp] != nullptr;
    bool added = false;
    for (const cricket::Candidate &candidate : candidates) {
      const int index = ChannelIndex(candidate.name());
      // Channels are made on demand: a first candidate named "video_rtp" creates that channel.
      // Unknown names are skipped without dropping the other candidates.
      if (index < 0 || (!channels_[index] && !MakeChannel(index)))
        continue;
      transport_->AddRemoteCandidate(candidate);
      added = true;
    }
    if (!had_video && channels_[kVideoRtp])
      ReportConnectionState();
    if (added)
      SetChannelsFastConnect(false);
    // The remote description also ends the deferral, so candidates held back until now are
    // announced.
    if (deferred_) {
      deferred_ = false;
      if (!new_candidates_.empty())
        DeliverCandidates();
    }
  });
}

void JTransport::RefreshDescription() {
  PostToNetwork(kRefreshDescription, [this] { RefreshLocalDescription(); });
}

void JTransport::ReleaseDeferredCandidates() {
  PostToNetwork(kReleaseDeferred, [this] {
    if (!deferred_)
      return;
    // Must be cleared before the delivery, which otherwise would not announce the candidates.
    deferred_ = false;
    DeliverCandidates();
  });
}

void JTransport::SetFastConnect(bool on) {
  PostToNetwork(kSetFastConnect, [=] { SetChannelsFastConnect(on); });
}

// Either choice empties the list of new candidates, so a candidate is returned as new at most
// once. The full list holds only the newest generation of each channel.
void JTransport::GetLocalCandidates(std::vector<cricket::Candidate> *out, bool all) {
  SendToNetwork(kGetLocalCandidates, [&] {
    *out = all ? all_candidates_ : new_candidates_;
    new_candidates_.clear();
  });
}

std::string JTransport::GetZrtpHash() {
  std::string hash;
  SendToNetwork(kGetZrtpHash, [&] { hash = zrtp_ ? zrtp_->GetHelloHash() : std::string(); });
  return hash;
}

void JTransport::SetPeerZrtpHash(const std::string &hash) {
  PostToNetwork(kSetPeerZrtpHash, [=] {
    if (zrtp_)
      zrtp_->SetPeerHelloHash(hash);
  });
}

// On failure, what was already built stays until Stop.
bool JTransport::MakeTransport(const std::string &name, bool pstn, bool defer,
                               const talk_base::ProxyInfo &proxy) {
  network_checker_.Check(__func__);
  if (!allocator_)
    return false;
  name_ = name;
  uint32_t flags = static_cast<uint32_t>(allocator_flags_);
  if (pstn)
    flags |= cricket::PORTALLOCATOR_DISABLE_TURN;
  allocator_->set_proxy(std::string(), proxy);
  allocator_->set_flags(flags);
  if (min_port_ <= max_port_)
    allocator_->SetPortRange(min_port_, max_port_);
  pstn_ = pstn;
  deferred_ = defer && !pstn;
  // Without the gateway's credentials a telephone call cannot reach it; none are made up.
  if (pstn && !gateway_.complete())
    return false;

  zrtp_ = std::make_unique<ZrtpSession>(
      name, [this](const uint8_t *data, size_t size) { OnZrtpPacket(data, size); },
      [this](ZrtpSession::ZrtpState state, int code) { OnZrtpState(state, code); });
  if (zrtp_->GetHelloHash().empty())
    return false;

  transport_ = std::make_unique<cricket::Transport>(allocator_.get());
  // Writability changes are passed on in both directions, route changes only while the channel is
  // writable.
  transport_->SignalCandidatesReady.connect(this, &JTransport::OnCandidatesReady);
  transport_->SignalChannelWritableChanged.connect(this, &JTransport::OnRouteChange);
  transport_->SignalChannelRouteChanged.connect(this, &JTransport::OnRouteChangeIfWritable);
  // A telephone call needs both audio channels at once for the gateway's candidates. Other calls
  // start with audio_rtp, and the rest follow from the remote description.
  if (!MakeChannel(kAudioRtp) || (pstn && !MakeChannel(kAudioRtcp)))
    return false;
  transport_->ConnectChannels(false);
  if (pstn)
    AddGatewayCandidates();

  // The wait depends on the configured servers: relays first, then whether a STUN address is set.
  // A telephone call uses 0 ms, but the message is still queued, so the observer is not called
  // from inside Init.
  int timeout_ms = 0;
  if (!pstn) {
    if (!allocator_->relay_servers().empty())
      timeout_ms = kRelayGatheringMs;
    else if (allocator_->stun_address().IsNil())
      timeout_ms = kNoStunGatheringMs;
    else
      timeout_ms = kStunGatheringMs;
  }
  network_thread_->PostDelayed(timeout_ms, this, kGatheringTimeout);
  return true;
}

cricket::TransportChannelImpl *JTransport::MakeChannel(int index) {
  cricket::TransportChannelImpl *channel =
      transport_->CreateChannel(kChannelNames[index], kReceiveBufferSize, kSendBufferSize);
  if (!channel)
    return nullptr;
  channels_[index] = channel;
  channel->SignalPacketReceived.connect(this, &JTransport::OnChannelReadPacket);
  return channel;
}

// Gives the transport its remote side from the configured credentials, one candidate for RTP and
// one for RTCP, so no remote description is needed for them.
void JTransport::AddGatewayCandidates() {
  const std::pair<int, std::pair<const std::string *, const std::string *>> gateways[] = {
      {kAudioRtp, {&gateway_.rtp_username, &gateway_.rtp_password}},
      {kAudioRtcp, {&gateway_.rtcp_username, &gateway_.rtcp_password}}};
  for (const auto &gateway : gateways) {
    cricket::Candidate candidate(
        kChannelNames[gateway.first], "udp", talk_base::SocketAddress(1, 0), 1.0f,
        *gateway.second.first, *gateway.second.second, cricket::kRelayPstnCandidateType, "0", 0, 0);
    transport_->AddRemoteCandidate(candidate);
  }
}

void JTransport::OnCandidatesReady(const std::vector<cricket::Candidate> &candidates) {
  for (const cricket::Candidate &candidate : candidates) {
    const int index = ChannelIndex(candidate.name());
    if (index >= 0 && candidate.type() == cricket::kTurnCandidateType)
      turn_seen_[index] = true;
    new_candidates_.push_back(candidate);
    all_candidates_.push_back(candidate);
  }
  // Finds the highest generation per channel, then drops older ones: generations 0, 0 and 1 on
  // audio_rtp leave only the last. Channels do not affect each other, and new_candidates_ is not
  // pruned.
  std::map<std::string, uint32_t> newest;
  for (const cricket::Candidate &candidate : all_candidates_)
    newest[candidate.name()] = std::max(newest[candidate.name()], candidate.generation());
  all_candidates_.erase(std::remove_if(all_candidates_.begin(), all_candidates_.end(),
                                       [&](const cricket::Candidate &candidate) {
                                         return candidate.generation() < newest[candidate.name()];
                                       }),
                        all_candidates_.end());
  // The first delivery waits until every existing channel has a TURN candidate. If one never
  // comes, OnGatheringTimeout delivers what there is.
  if (!delivered_) {
    for (int i = 0; i < kChannelCount; ++i)
      if (channels_[i] && !turn_seen_[i])
        return;
  }
  // The delay lets several batches share one announcement, since DeliverCandidates clears the
  // other queued deliveries.
  network_thread_->PostDelayed(kDeliverDelayMs, this, kDeliverCandidates);
}

void JTransport::OnGatheringTimeout() {
  if (!delivered_)
    DeliverCandidates();
}

// The description is announced once, on the first delivery. A telephone call ends there, and a
// deferred one keeps its candidates unannounced until the deferral ends.
void JTransport::DeliverCandidates() {
  if (!delivered_) {
    delivered_ = true;
    observer_->OnLocalDescriptionReady(name_);
  }
  if (pstn_)
    return;
  if (!deferred_)
    observer_->OnLocalCandidatesChanged(name_);
  network_thread_->Clear(this, kDeliverCandidates);
}

void JTransport::RefreshLocalDescription() {
  network_checker_.Check(__func__);
  if (pstn_)
    return;
  if (delivered_)
    DeliverCandidates();
  // Clearing first keeps a single refresh pending, so a call from outside restarts the interval
  // instead of adding a second chain.
  network_thread_->Clear(this, kRefreshDescription);
  network_thread_->PostDelayed(kRefreshIntervalMs, this, kRefreshDescription,
                               talk_base::NewPostedCall([this] { RefreshLocalDescription(); }));
}

void JTransport::SetChannelsFastConnect(bool on) {
  network_checker_.Check(__func__);
  for (cricket::TransportChannelImpl *channel : channels_)
    if (channel)
      channel->SetFastConnect(on);
}

void JTransport::OnChannelReadPacket(const std::string &channel_name, const char *data,
                                     size_t size) {
  if (!data || size < 8 || !zrtp_)
    return;
  const int channel = ChannelIndex(channel_name);
  if (channel < 0)
    return;
  // The packet is opened in place, so it needs a writable copy. The observer gets a pointer into
  // this buffer, which the next packet overwrites.
  receive_buffer_.assign(data, data + size);
  size_t clear_size = 0;
  if (!zrtp_->ProcessIncoming(receive_buffer_.data(), receive_buffer_.size(), &clear_size))
    return;
  // A packet from audio_rtcp is audio and one from a video channel is not. Only audio_rtp can
  // carry both, so there the flag comes from byte 1.
  bool audio = channel == kAudioRtcp;
  if (channel == kAudioRtp && clear_size >= 2)
    receive_buffer_[1] = RestoreRtcpType(receive_buffer_[1], &audio);
  Capture(false, audio, channel, receive_buffer_.data(), clear_size);
  observer_->OnMediaPacket(name_, audio, receive_buffer_.data(), clear_size);
}

void JTransport::Capture(bool sent, bool audio, int channel, const unsigned char *data,
                         size_t size) {
  if (!capture_enabled_ || !capture_)
    return;
  const cricket::Candidate &local = routes_[channel].local;
  const cricket::Candidate &remote = routes_[channel].remote;
  if (sent)
    capture_->WriteSent(name_, audio, data, static_cast<unsigned>(size), local.address().ip(),
                        local.address().port(), remote.address().ip(), remote.address().port());
  else
    capture_->WriteReceived(name_, audio, data, static_cast<unsigned>(size), local.address().ip(),
                            local.address().port(), remote.address().ip(), remote.address().port());
}

void JTransport::OnRouteChangeIfWritable(const std::string &channel, bool writable,
                                         const cricket::Candidate &local,
                                         const cricket::Candidate &remote) {
  if (writable)
    OnRouteChange(channel, writable, local, remote);
}

void JTransport::OnRouteChange(const std::string &channel, bool writable,
                               const cricket::Candidate &local, const cricket::Candidate &remote) {
  const int index = ChannelIndex(channel);
  if (index < 0)
    return;
  ChannelRoute &route = routes_[index];
  route.connected = writable;
  route.link_state = StateOf(writable, local);
  route.local = local;
  route.remote = remote;
  // Kept when the connection is lost, so the report can still name the last local candidate that
  // worked.
  if (writable)
    route.last_connected_local = local;
  if (zrtp_) {
    // Only audio_rtp matters here, because the session's own packets travel on it. The flag stops
    // later route changes from starting a second timer chain.
    zrtp_->Start(routes_[kAudioRtp].connected);
    if (routes_[kAudioRtp].connected && !zrtp_timer_running_) {
      zrtp_timer_running_ = true;
      network_thread_->PostDelayed(kZrtpTimerMs, this, kZrtpTimer);
    }
  }
  ReportConnectionState();
}

void JTransport::ReportConnectionState() {
  auto state = [this](int index) {
    return routes_[index].connected ? routes_[index].link_state : kConnectionStateInitial;
  };
  const ConnectionState audio = state(kAudioRtp);
  const cricket::Candidate &audio_local = routes_[kAudioRtp].last_connected_local;
  // Without a video channel video travels with audio, so the audio state and candidate are
  // reported for both.
  if (channels_[kVideoRtp])
    observer_->OnConnectionState(name_, audio, audio_local, state(kVideoRtp),
                                 routes_[kVideoRtp].last_connected_local);
  else
    observer_->OnConnectionState(name_, audio, audio_local, audio, audio_local);
}

// Queues itself again after each run, even while disconnected, until the session is gone.
void JTransport::OnZrtpTimer() {
  if (!zrtp_)
    return;
  zrtp_->OnTimer(talk_base::Time());
  network_thread_->PostDelayed(kZrtpTimerMs, this, kZrtpTimer);
}

// The session's own packets go out as they are, past ProtectOutgoing and the capture.
void JTransport::OnZrtpPacket(const uint8_t *data, size_t size) {
  if (transport_)
    transport_->SendPacket(kChannelNames[kAudioRtp], reinterpret_cast<const char *>(data), size);
}

void JTransport::OnZrtpState(ZrtpSession::ZrtpState state, int code) {
  // The emoji text is fetched only in the secure state; for other states the observer gets an
  // empty string.
  const std::string sas = state == ZrtpSession::kZrtpSecure ? zrtp_->GetSasEmoji() : std::string();
  observer_->OnZrtpState(name_, state, code, sas);
}

} // namespace voip
