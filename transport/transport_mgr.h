// What the call engine uses of the transport manager: the per-peer transports, their
// connectivity and packet capture. The manager runs its own thread "network"; its operations are
// called on "voip.w" and its observer may be called from any thread.
#ifndef TRANSPORT_TRANSPORT_MGR_H_
#define TRANSPORT_TRANSPORT_MGR_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/proxy_info.h"
#include "transport/connection_state.h"
#include "transport/zrtp_session.h"

namespace im {
struct SessionAllocPrms;
} // namespace im

namespace voip {

// Implemented by the session: every media packet of the peer, on "voip.w".
class MediaPacketsReceiver {
public:
  virtual void OnMediaPacket(const std::string &peer_id, bool is_audio, const uint8_t *data,
                             size_t length) = 0;

protected:
  virtual ~MediaPacketsReceiver() = default;
};

// Implemented by the engine; each slot may be called from the network thread.
class TransportMgrObserver {
public:
  virtual void OnTransportReady(const std::string &peer_id) = 0;
  virtual void OnLocalDescriptionChanged(const std::string &peer_id) = 0;
  virtual void OnConnectionStateChanged(const std::string &peer_id, ConnectionState audio,
                                        ConnectionState video) = 0;
  virtual void OnRemoteMediaChanged(const std::string &peer_id, bool audio_on, bool video_on) = 0;
  virtual void OnRemoteStreamValue(const std::string &peer_id, unsigned value) = 0;
  virtual void OnZrtpStateChanged(const std::string &peer_id, ZrtpSession::ZrtpState state) = 0;

protected:
  virtual ~TransportMgrObserver() = default;
};

class TransportMgr {
public:
  virtual ~TransportMgr() = default;

  // Creates the peer's transport with the allocation's servers and credentials; false when it
  // cannot be created.
  virtual bool CreateTransport(const std::string &peer_id, MediaPacketsReceiver *receiver,
                               int call_id, bool pstn, bool flag_b,
                               const im::SessionAllocPrms &allocation, bool flag_a) = 0;
  virtual void DestroyTransport(const std::string &peer_id) = 0;
  virtual void EnablePeerChannels(const std::string &peer_id) = 0;
  // Empty for an unknown peer; the first or a forced call marks the description as sent.
  virtual std::string GetLocalDescription(const std::string &peer_id, bool forced) = 0;
  // The peer's short authentication string once ZRTP produced it; empty for an unknown peer.
  virtual std::string GetPeerSas(const std::string &peer_id) = 0;
  virtual void OnRemoteSignalingData(const std::string &peer_id, const std::string &data) = 0;
  virtual void SendRtcpApp(const std::string &peer_id, uint8_t subtype, const char name[4],
                           const uint8_t *data, size_t length) = 0;
  virtual void SetNetworkFlags(bool audio_sent, bool video_allowed) = 0;
  virtual void SetProxyInfo(const talk_base::ProxyInfo &proxy) = 0;
  virtual void SetPeerAllocation(const std::string &peer_id,
                                 const im::SessionAllocPrms &allocation) = 0;
  virtual void StartConnect(const std::string &peer_id) = 0;
  // Opens a capture file in the work directory named by the date, time and `name`.
  virtual bool StartPacketCapture(const std::string &name) = 0;
  virtual void StopPacketCapture() = 0;
  // Sends a media channel's data block; called only for a non-zero length.
  virtual void SendTransportMsg(const std::string &peer_id, const uint8_t *data, size_t length) = 0;
  // Sends a media channel's packet of a known kind (see MediaChannelObserver::SendMediaPacket).
  virtual void SendMediaPacket(const std::string &peer_id, bool audio, bool rtcp,
                               const uint8_t *data, size_t length) {
    (void)audio;
    (void)rtcp;
    SendTransportMsg(peer_id, data, length);
  }
};

} // namespace voip

#endif // TRANSPORT_TRANSPORT_MGR_H_
