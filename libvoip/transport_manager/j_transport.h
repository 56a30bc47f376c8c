// The transport of one call peer: its network manager, port allocator, ZRTP session and up to
// four named channels. Gathers and announces local candidates, applies the peer's signalling
// data and carries the media (channel choice, SRTP through the ZRTP session, capture). Lives on
// the network thread "network"; every operation may be called from any thread and is carried
// there (sent operations wait behind a barrier, so earlier posts run first).
#ifndef LIBVOIP_TRANSPORT_MANAGER_J_TRANSPORT_H_
#define LIBVOIP_TRANSPORT_MANAGER_J_TRANSPORT_H_

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/message_handler.h"
#include "base/proxy_info.h"
#include "base/sigslot.h"
#include "base/thread.h"
#include "base/thread_checker.h"
#include "libvoip/transport_manager/gateway_credentials.h"
#include "libvoip/transport_manager/j_transport_observer.h"
#include "transport/basic_network_manager.h"
#include "transport/basic_port_allocator.h"
#include "transport/candidate.h"
#include "transport/connection_state.h"
#include "transport/port_allocator.h"
#include "transport/rtp_dump.h"
#include "transport/transport.h"
#include "transport/zrtp_session.h"

namespace voip {

class JTransport : public sigslot::has_slots, public talk_base::MessageHandler {
public:
  enum MessageId : uint32_t {
    kBarrier = 0,
    kConstructed = 1,
    kInit = 2,
    kGatheringTimeout = 3,
    kStop = 4,
    kSetPortRange = 5,
    kSetCaptureEnabled = 6,
    kSetAllocatorFlags = 7,
    kSendPacket = 8,
    kSetServers = 9,
    kRemoteDescription = 10,
    kRefreshDescription = 11,
    kReleaseDeferred = 12,
    kDeliverCandidates = 13,
    kSetFastConnect = 14,
    kGetLocalCandidates = 15,
    kGetZrtpHash = 16,
    kSetPeerZrtpHash = 17,
    kZrtpTimer = 18,
  };
  enum Channel { kAudioRtp = 0, kVideoRtp = 1, kAudioRtcp = 2, kVideoRtcp = 3, kChannelCount = 4 };
  static const char *const kChannelNames[kChannelCount];
  static constexpr int kReceiveBufferSize = 524288;
  static constexpr int kSendBufferSize = 65536;
  static constexpr size_t kPacketCapacity = 2048;
  static constexpr int kDeliverDelayMs = 200;
  static constexpr int kRefreshIntervalMs = 30000;
  static constexpr int kRelayGatheringMs = 5000;
  static constexpr int kNoStunGatheringMs = 20;
  static constexpr int kStunGatheringMs = 50;
  // The ZRTP engine's retransmission clock.
  static constexpr int kZrtpTimerMs = 20;

  // The number of the channel named exactly `name`, or -1.
  static int ChannelIndex(const std::string &name);

  // `adapters` empty: the machine's adapters. `gateway` is only used in PSTN mode.
  JTransport(talk_base::Thread *network_thread, JTransportObserver *observer, RtpDump *capture,
             GatewayCredentials gateway = GatewayCredentials(),
             talk_base::BasicNetworkManager::AdapterSource adapters = nullptr);
  ~JTransport() override;

  bool Init(const std::string &name, bool pstn, bool defer, const talk_base::ProxyInfo &proxy);
  void Stop();
  void SetPortRange(int minimum, int maximum);
  void SetCaptureEnabled(bool enabled);
  void SetAllocatorFlags(int flags);
  void SendPacket(bool audio, std::vector<unsigned char> packet);
  void SetServers(const std::string &stun_server,
                  const std::vector<cricket::RelayServerConfig> &relays);
  void OnRemoteDescription(const std::string &text);
  void RefreshDescription();
  void ReleaseDeferredCandidates();
  void SetFastConnect(bool on);
  void GetLocalCandidates(std::vector<cricket::Candidate> *out, bool all);
  std::string GetZrtpHash();
  void SetPeerZrtpHash(const std::string &hash);

  void OnMessage(talk_base::Message *message) override;

private:
  struct ChannelRoute {
    bool connected = false;
    ConnectionState link_state = kConnectionStateInitial;
    cricket::Candidate last_connected_local;
    cricket::Candidate local;
    cricket::Candidate remote;
  };

  // The thread hop of every operation: `work` runs at once on the network thread, else it is
  // sent there after a barrier (so earlier posts run first) or posted, under the id.
  void SendToNetwork(uint32_t id, const std::function<void()> &work);
  void PostToNetwork(uint32_t id, std::function<void()> work);

  bool MakeTransport(const std::string &name, bool pstn, bool defer,
                     const talk_base::ProxyInfo &proxy);
  // Announces what gathered since the last time, and again every kRefreshIntervalMs.
  void RefreshLocalDescription();
  void SetChannelsFastConnect(bool on);
  void DeliverCandidates();
  void OnGatheringTimeout();
  void OnZrtpTimer();

  cricket::TransportChannelImpl *MakeChannel(int index);
  void AddGatewayCandidates();
  void ReportConnectionState();
  void Capture(bool sent, bool audio, int channel, const unsigned char *data, size_t size);

  void OnCandidatesReady(const std::vector<cricket::Candidate> &candidates);
  void OnRouteChange(const std::string &channel, bool writable, const cricket::Candidate &local,
                     const cricket::Candidate &remote);
  void OnRouteChangeIfWritable(const std::string &channel, bool writable,
                               const cricket::Candidate &local, const cricket::Candidate &remote);
  void OnChannelReadPacket(const std::string &channel, const char *data, size_t size);
  void OnZrtpPacket(const uint8_t *data, size_t size);
  void OnZrtpState(ZrtpSession::ZrtpState state, int code);

  talk_base::Thread *network_thread_;
  talk_base::ThreadChecker network_checker_;
  JTransportObserver *observer_;
  RtpDump *capture_;
  const GatewayCredentials gateway_;
  bool capture_enabled_ = false;
  std::string name_;
  std::unique_ptr<talk_base::BasicNetworkManager> network_manager_;
  std::unique_ptr<cricket::BasicPortAllocator> allocator_;
  int min_port_ = 0;
  int max_port_ = 0;
  int allocator_flags_ = 0;
  bool pstn_ = false;
  std::unique_ptr<cricket::Transport> transport_;
  std::array<cricket::TransportChannelImpl *, kChannelCount> channels_{};
  std::unique_ptr<ZrtpSession> zrtp_;
  bool zrtp_timer_running_ = false;
  bool delivered_ = false;
  std::array<bool, kChannelCount> turn_seen_{};
  std::array<ChannelRoute, kChannelCount> routes_;
  bool deferred_ = false;
  std::vector<cricket::Candidate> new_candidates_;
  std::vector<cricket::Candidate> all_candidates_;
  // Received packets are unprotected here, so the channel's buffer stays untouched.
  std::vector<uint8_t> receive_buffer_;
};

} // namespace voip

#endif // LIBVOIP_TRANSPORT_MANAGER_J_TRANSPORT_H_
