// The RTP/RTCP sub-interface: received RTP and RTCP packets for a channel and its RTP
// statistics. Called from the call engine's threads; received packets come on "network".
#ifndef AUDIO_VOICE_ENGINE_VOE_RTP_RTCP_H_
#define AUDIO_VOICE_ENGINE_VOE_RTP_RTCP_H_

#include "audio/voice_engine/voice_engine.h"
#include "rtp_rtcp/rtp_rtcp.h"

namespace webrtc {

class VoERTP_RTCP {
public:
  static VoERTP_RTCP *GetInterface(VoiceEngine *engine);

  virtual int Release() = 0;
  virtual int ReceivedRTCPPacket(int channel, const void *data, unsigned int length) = 0;
  // Leaves `statistics` alone for an unknown channel.
  virtual void GetRtpStatistics(int channel, BwEstimatorStatisticReport &statistics) = 0;
  // The RTP twin of ReceivedRTCPPacket, with the same error rules.
  virtual int ReceivedRTPPacket(int channel, const void *data, unsigned int length) = 0;

protected:
  virtual ~VoERTP_RTCP() = default;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_RTP_RTCP_H_
