// The video engine's RTP/RTCP sub-interface: received RTCP for a video channel. Taken with one
// more reference, given back with Release; called from "voip.w".
#ifndef VIDEO_ENGINE_VIE_RTP_RTCP_H_
#define VIDEO_ENGINE_VIE_RTP_RTCP_H_

namespace webrtc {

class ViERTP_RTCP {
public:
  virtual int Release() = 0;
  virtual int ReceivedRTCPPacket(int channel, const void *data, unsigned length) = 0;

protected:
  virtual ~ViERTP_RTCP() = default;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_RTP_RTCP_H_
