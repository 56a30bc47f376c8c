// Tests: a media channel observer that writes down what the channel reports, one text per event.
#ifndef TESTING_RECORDING_MEDIA_CHANNEL_OBSERVER_H_
#define TESTING_RECORDING_MEDIA_CHANNEL_OBSERVER_H_

#include <string>
#include <vector>

#include "transport/media_channel_observer.h"

namespace voip {

class RecordingMediaChannelObserver : public MediaChannelObserver {
public:
  void OnRtcpAppReceived(const std::string &peer, uint8_t subtype, const char *name,
                         const std::string &data) override {
    apps.push_back(peer + " " + std::to_string(subtype) + " [" + std::string(name, 4) + "] " +
                   data);
  }
  void OnConnectionQuality(const std::string &, ConnectionQuality band) override {
    bands.push_back(band);
  }
  void OnTransportData(const std::string &, const uint8_t *, size_t) override {}
  void OnEarlyMediaPacket(const std::string &, bool) override {}
  // "peer audio rtp 15": the peer, the kind and the size of each outgoing packet.
  void SendMediaPacket(const std::string &peer, bool audio, bool rtcp, const unsigned char *,
                       size_t size) override {
    sent.push_back(peer + (audio ? " audio" : " video") + (rtcp ? " rtcp " : " rtp ") +
                   std::to_string(size));
  }

  std::vector<int> bands;
  std::vector<std::string> sent;
  std::vector<std::string> apps;
};

} // namespace voip

#endif // TESTING_RECORDING_MEDIA_CHANNEL_OBSERVER_H_
