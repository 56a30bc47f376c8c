// The RTP/RTCP sub-interface of one video engine: received packets of a channel (on the network
// thread) and its RTP statistics.
#ifndef VIDEO_ENGINE_VIE_RTP_RTCP_IMPL_H_
#define VIDEO_ENGINE_VIE_RTP_RTCP_IMPL_H_

#include "video/engine/vie_ref_count.h"
#include "video/engine/vie_rtp_rtcp.h"
#include "video/engine/vie_shared_data.h"

namespace webrtc {

class ViERTP_RTCPImpl : public ViERTP_RTCP {
public:
  explicit ViERTP_RTCPImpl(ViESharedData &shared) : shared_(shared) {}

  ViERefCount &ref_count() { return ref_count_; }

  int Release() override;
  int ReceivedRTPPacket(int channel, const void *data, unsigned length) override;
  void GetRtpStatistics(int channel, BwEstimatorStatisticReport &report,
                        VideoRetransmitStatistics &retransmits) override;

private:
  ViESharedData &shared_;
  ViERefCount ref_count_;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_RTP_RTCP_IMPL_H_
