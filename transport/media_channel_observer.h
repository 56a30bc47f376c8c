// The media channel's reports to the call engine; slots may be called from media threads.
#ifndef TRANSPORT_MEDIA_CHANNEL_OBSERVER_H_
#define TRANSPORT_MEDIA_CHANNEL_OBSERVER_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace voip {

enum ConnectionQuality : int32_t {
  kConnectionQualityGood = 0,
  kConnectionQualityMedium = 1,
  kConnectionQualityPoor = 2,
};

class MediaChannelObserver {
public:
  virtual void OnRtcpAppReceived(const std::string &peer_id, uint8_t subtype, const char name[4],
                                 const std::string &data) = 0;
  virtual void OnConnectionQuality(const std::string &peer_id, ConnectionQuality quality) = 0;
  // A data block for the peer's transport.
  virtual void OnTransportData(const std::string &peer_id, const uint8_t *data, size_t length) = 0;
  // An outgoing packet of the peer's voice or video channel. The kind matters: video RTCP cannot
  // be told from audio RTCP by its bytes. Engines that do not override it lose the kind.
  virtual void SendMediaPacket(const std::string &peer_id, bool audio, bool rtcp,
                               const uint8_t *data, size_t length) {
    (void)audio;
    (void)rtcp;
    OnTransportData(peer_id, data, length);
  }
  // The first early packet of that kind arrived while the session was calling.
  virtual void OnEarlyMediaPacket(const std::string &peer_id, bool is_audio) = 0;

protected:
  virtual ~MediaChannelObserver() = default;
};

} // namespace voip

#endif // TRANSPORT_MEDIA_CHANNEL_OBSERVER_H_
