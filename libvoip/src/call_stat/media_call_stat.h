// The call statistics that the transport manager and the media channels report, by call id.
// Any thread may report. A sink that keeps no transport statistics leaves these as they are:
// ignored.
#ifndef LIBVOIP_SRC_CALL_STAT_MEDIA_CALL_STAT_H_
#define LIBVOIP_SRC_CALL_STAT_MEDIA_CALL_STAT_H_

#include <string>
#include <vector>

#include "libvoip/src/call_stat/media_channel_stats.h"
#include "transport/connection_state.h"

namespace cricket {
class Candidate;
struct RelayServerConfig;
} // namespace cricket

namespace voip {
namespace call_stat {

class MediaCallStat {
public:
  virtual void ReportStunServer(int /*call_id*/, const std::string & /*server*/) {}
  virtual void ReportRelayServers(int /*call_id*/,
                                  const std::vector<cricket::RelayServerConfig> & /*relays*/) {}
  // The peer's outgoing media flags.
  virtual void ReportPeerMediaState(int /*call_id*/, bool /*audio*/, bool /*video*/) {}
  virtual void ReportConnection(int /*call_id*/, ConnectionState /*audio*/,
                                const cricket::Candidate & /*audio_local*/,
                                ConnectionState /*video*/,
                                const cricket::Candidate & /*video_local*/) {}
  // The voice channel's 0-255 quality value.
  virtual void ReportVoiceQuality(int /*call_id*/, unsigned /*value*/) {}
  // A ZRTP state (voip::ZrtpSession::ZrtpState) with its report code.
  virtual void ReportZrtpState(int /*call_id*/, int /*state*/, int /*code*/) {}
  // A peer's voice and video channel records when its media channel stops.
  virtual void ReportAudioChannelStats(int /*call_id*/, const AudioChannelStats & /*stats*/) {}
  virtual void ReportVideoChannelStats(int /*call_id*/, const VideoChannelStats & /*stats*/) {}

protected:
  virtual ~MediaCallStat() = default;
};

} // namespace call_stat
} // namespace voip

#endif // LIBVOIP_SRC_CALL_STAT_MEDIA_CALL_STAT_H_
