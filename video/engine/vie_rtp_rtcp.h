// The video engine's RTP/RTCP sub-interface: a video channel's received packets and
// its RTP statistics. Taken with one
// more reference, given back with Release; called from "voip.w" and, for received packets,
// "network".
#ifndef VIDEO_ENGINE_VIE_RTP_RTCP_H_
#define VIDEO_ENGINE_VIE_RTP_RTCP_H_

#include "rtp_rtcp/rtp_rtcp.h"

namespace webrtc {

class VideoEngine;

class ViERTP_RTCP {
public:
  static ViERTP_RTCP *GetInterface(VideoEngine *engine);

  virtual int Release() = 0;
  // RTP or RTCP: the channel's RTP module tells them apart. -1 for an unknown channel.
  virtual int ReceivedRTPPacket(int channel, const void *data, unsigned length) = 0;
  // As ViEBase::GetRtpStatistics.
  virtual void GetRtpStatistics(int channel, BwEstimatorStatisticReport &report,
                                VideoRetransmitStatistics &retransmits) = 0;

protected:
  virtual ~ViERTP_RTCP() = default;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_RTP_RTCP_H_
