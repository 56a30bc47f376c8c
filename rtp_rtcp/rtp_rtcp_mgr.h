// The send manager of the voice engine's RTP: the RTP/RTCP modules of all channels on the
// network thread, and the hand-over of each encoded audio frame to every sending channel.
#ifndef RTP_RTCP_RTP_RTCP_MGR_H_
#define RTP_RTCP_RTP_RTCP_MGR_H_

#include <cstdint>

#include "audio/coding/audio_coding_module.h"
#include "rtp_rtcp/rtp_rtcp.h"

namespace webrtc {

// Feedback of the RTP side to the encoder; called on the RTP thread.
class RtpAudioFeedback {
public:
  virtual void OnReceivedFeedback(int32_t a, int32_t b, int kind, int64_t now_ms) = 0;

protected:
  virtual ~RtpAudioFeedback() = default;
};

class RtpRtcpMgr {
public:
  virtual ~RtpRtcpMgr() = default;
  virtual int32_t RegisterAudioFeedback(RtpAudioFeedback *feedback) = 0;
  // The module of `channel_id`, owned by the manager; null when it cannot be made.
  virtual RtpRtcp *CreateRtpRtcp(int channel_id) = 0;
  virtual void DestroyRtpRtcp(int channel_id) = 0;
  // Carries one encoded frame to the RTP thread and out through every sending channel.
  virtual int32_t SendOutgoingData(const EncodedAudioFrame &frame, int audio_level) = 0;
};

} // namespace webrtc

#endif // RTP_RTCP_RTP_RTCP_MGR_H_
