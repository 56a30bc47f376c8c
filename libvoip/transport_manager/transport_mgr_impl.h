// The call engine's entry into media transport: owns the thread "network", one peer transport
// per call peer and the packet capture; builds and applies the transport part of the signalling
// data and carries transport events back to the engine. Operations and observer calls run on
// the engine thread "voip.w"; media run on "network", which looks peers up under the gate lock's
// shared hold while "voip.w" changes the peer map under its exclusive hold.
#ifndef LIBVOIP_TRANSPORT_MANAGER_TRANSPORT_MGR_IMPL_H_
#define LIBVOIP_TRANSPORT_MANAGER_TRANSPORT_MGR_IMPL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/gate_lock.h"
#include "base/message_handler.h"
#include "base/proxy_info.h"
#include "base/thread.h"
#include "base/thread_checker.h"
#include "libvoip/transport_manager/j_transport.h"
#include "libvoip/transport_manager/j_transport_observer.h"
#include "libvoip/transport_manager/transport_mgr_settings.h"
#include "libvoip/voip2/protocol/codec_settings.h"
#include "libvoip/voip2/protocol/session_alloc_prms.h"
#include "transport/port_allocator.h"
#include "transport/rtp_dump.h"
#include "transport/transport_mgr.h"

namespace voip {

class TransportMgrImpl : public TransportMgr,
                         public JTransportObserver,
                         public talk_base::MessageHandler {
public:
  enum MessageId : uint32_t {
    kLocalDescriptionReady = 0,
    kConnectionState = 1,
    kLocalCandidatesChanged = 2,
    kZrtpState = 3,
    kSendPacket = 4,
  };
  // Network flags: the thread started, outgoing audio, outgoing video.
  static constexpr int32_t kFlagsStarted = 0x03;
  static constexpr int32_t kFlagAudio = 0x04;
  static constexpr int32_t kFlagVideo = 0x08;
  static constexpr char kGroupChatSuffix[] = "@chat.gorsa";
  static constexpr uint32_t kJbFlags = 3;
  static constexpr uint32_t kPstnPeerState = 5;

  TransportMgrImpl(TransportMgrObserver *observer, talk_base::Thread *engine_thread,
                   voip2::CodecSettings codecs, TransportMgrSettings settings);
  ~TransportMgrImpl() override;

  bool CreateTransport(const std::string &peer, MediaPacketsReceiver *receiver, int call_id,
                       bool pstn, bool defer, const im::SessionAllocPrms &servers);
  void DestroyTransport(const std::string &peer) override;
  void SetServerConfig(const std::string &peer, const im::SessionAllocPrms &servers);
  std::string GetLocalDescription(const std::string &peer, bool force_full) override;
  void OnRemoteSignalingData(const std::string &peer, const std::string &text) override;
  void EnableFastConnect(const std::string &peer);
  void ReleaseDeferredCandidates(const std::string &peer);
  std::string GetSas(const std::string &peer);
  void SendPacket(const std::string &peer, bool audio, bool rtcp, const unsigned char *data,
                  unsigned size);
  void SendRtcpApp(const std::string &peer, unsigned subtype, unsigned name,
                   const unsigned char *data, unsigned size);
  void SetMediaFlags(bool audio, bool video);
  void SetProxy(const talk_base::ProxyInfo &proxy);
  bool StartCapture(const std::string &name);
  void StopCapture();

  // The engine's view of the same operations, each a call of the one above.
  // Flag B is the defer flag; flag A is not used.
  bool CreateTransport(const std::string &peer_id, MediaPacketsReceiver *receiver, int call_id,
                       bool pstn, bool flag_b, const im::SessionAllocPrms &allocation,
                       bool flag_a) override;
  void EnablePeerChannels(const std::string &peer_id) override;
  std::string GetPeerSas(const std::string &peer_id) override;
  // The name's four bytes as one value, first byte lowest.
  void SendRtcpApp(const std::string &peer_id, uint8_t subtype, const char name[4],
                   const uint8_t *data, size_t length) override;
  void SetNetworkFlags(bool audio_sent, bool video_allowed) override;
  void SetProxyInfo(const talk_base::ProxyInfo &proxy) override;
  void SetPeerAllocation(const std::string &peer_id,
                         const im::SessionAllocPrms &allocation) override;
  // Releases deferred candidates: the peer learns them and its checks can begin; the channels
  // themselves connect from the start.
  void StartConnect(const std::string &peer_id) override;
  bool StartPacketCapture(const std::string &name) override;
  void StopPacketCapture() override;
  // The kind is read from the packet's second byte.
  void SendTransportMsg(const std::string &peer_id, const uint8_t *data, size_t length) override;
  void SendMediaPacket(const std::string &peer_id, bool audio, bool rtcp, const uint8_t *data,
                       size_t length) override;

  // The relay servers of a call as its servers list them, with the settings' fall-backs.
  static std::vector<cricket::RelayServerConfig> RelayList(const im::SessionAllocPrms &servers,
                                                           const std::string &relay_password);
  int32_t network_flags() const { return network_flags_; }
  RtpDump *capture() { return capture_.get(); }

  void OnMessage(talk_base::Message *message) override;

private:
  struct PeerRecord {
    std::string peer;
    MediaPacketsReceiver *receiver = nullptr;
    int call_id = 0;
    std::unique_ptr<JTransport> transport;
    ConnectionState audio_state = kConnectionStateInitial;
    ConnectionState video_state = kConnectionStateInitial;
    bool user_agent_seen = false;
    uint32_t peer_media_state = 0;
    bool peer_media_state_reported = false;
    ZrtpSession::ZrtpState zrtp_state = ZrtpSession::kZrtpInitial;
    std::string sas;
    bool description_sent = false;
  };

  PeerRecord *Find(const std::string &peer);
  call_stat::MediaCallStat *Stats() const;
  void ApplyServerConfig(PeerRecord *record, const im::SessionAllocPrms &servers);
  void HandleEngineMessage(uint32_t id, talk_base::MessageData *data);

  // JTransportObserver, on "network".
  void OnLocalDescriptionReady(const std::string &peer) override;
  void OnConnectionState(const std::string &peer, ConnectionState audio,
                         const cricket::Candidate &audio_local, ConnectionState video,
                         const cricket::Candidate &video_local) override;
  void OnMediaPacket(const std::string &peer, bool audio, const unsigned char *data,
                     size_t size) override;
  void OnLocalCandidatesChanged(const std::string &peer) override;
  void OnZrtpState(const std::string &peer, ZrtpSession::ZrtpState state, int code,
                   const std::string &sas) override;

  TransportMgrObserver *observer_;
  const voip2::CodecSettings codecs_;
  const TransportMgrSettings settings_;
  talk_base::ProxyInfo proxy_;
  talk_base::Thread *engine_thread_;
  // The operations' thread ("voip.w"), bound on first use.
  talk_base::ThreadChecker engine_checker_{"TransportMgrImpl"};
  std::unique_ptr<talk_base::Thread> network_thread_;
  int32_t network_flags_ = 0;
  GateLock lock_;
  std::map<std::string, std::unique_ptr<PeerRecord>> peers_;
  bool capture_active_ = false;
  std::unique_ptr<RtpDump> capture_;
};

} // namespace voip

#endif // LIBVOIP_TRANSPORT_MANAGER_TRANSPORT_MGR_IMPL_H_
