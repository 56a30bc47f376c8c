// The send manager of one media kind: the RTP/RTCP modules of all remote parties on the RTP
// thread, the hand-over of each encoded frame to every sending module, and the feedback of
// their RTCP to the encoder.
#ifndef RTP_RTCP_RTP_RTCP_MGR_H_
#define RTP_RTCP_RTP_RTCP_MGR_H_

#include <cstdint>
#include <memory>

#include "audio/coding/audio_coding_module.h"
#include "media/encoded_frame_info.h"
#include "media/rtp_fragmentation_header.h"
#include "rtp_rtcp/rtp_rtcp.h"

namespace talk_base {
class Thread;
}

namespace webrtc {

// Network report of the audio modules to the encoder; called on the RTP thread with the largest
// fraction lost (of 256), the largest delivered-packet spacing in ms, the mode bit 2 and now.
class RtpAudioFeedback {
public:
  virtual void OnReceivedFeedback(int32_t a, int32_t b, int kind, int64_t now_ms) = 0;

protected:
  virtual ~RtpAudioFeedback() = default;
};

// What the video modules' RTCP asks of the encoder; called on the RTP thread.
class RtpVideoFeedback {
public:
  virtual void OnKeyFrameRequest() = 0;
  // Bytes module `module_id` re-sent for a NACK.
  virtual void OnSentBytes(int32_t module_id, int32_t bytes) = 0;
  virtual void OnTargetBitrate(uint32_t bits_per_second, uint32_t rtt_ms) = 0;
  // A slice loss indication's picture id: its low 8 bits and in full.
  virtual void OnPictureLoss(uint8_t picture_id, uint64_t full_picture_id) = 0;
  // A picture every module's peer acknowledged.
  virtual void OnReferencePictureAck(uint16_t picture_id) = 0;

protected:
  virtual ~RtpVideoFeedback() = default;
};

class RtpRtcpMgr {
public:
  static constexpr uint32_t kDefaultStartKbps = 300;
  static constexpr uint32_t kDefaultMinKbps = 30;
  static constexpr uint32_t kDefaultMaxKbps = 2000;

  // An audio or a video manager bound to `thread` (not owned), which must run while the manager
  // lives and outlive it.
  static std::unique_ptr<RtpRtcpMgr> Create(bool audio, talk_base::Thread *thread);

  virtual ~RtpRtcpMgr() = default;
  // Stops the manager: queued frames are dropped, no timer runs any more.
  virtual void Shutdown() = 0;
  // The module of `channel_id` (0..31), owned by the manager; null when it cannot be made. An id
  // that already has a module gets a new one, the old one destroyed first.
  virtual RtpRtcp *CreateRtpRtcp(int channel_id, uint32_t start_kbps = kDefaultStartKbps,
                                 uint32_t min_kbps = kDefaultMinKbps,
                                 uint32_t max_kbps = kDefaultMaxKbps) = 0;
  virtual void DestroyRtpRtcp(int channel_id) = 0;
  virtual int32_t RegisterAudioFeedback(RtpAudioFeedback *feedback) = 0;
  virtual int32_t RegisterVideoFeedback(RtpVideoFeedback *feedback) = 0;
  // Carries one encoded audio frame to the RTP thread and out through every sending module.
  virtual int32_t SendOutgoingData(const EncodedAudioFrame &frame, int audio_level) = 0;
  // Copies one encoded video frame and posts it; returns at once.
  virtual int32_t SendOutgoingVideo(uint8_t payload_type, uint32_t timestamp, const uint8_t *data,
                                    uint32_t length, const RTPFragmentationHeader *fragmentation,
                                    const EncodedFrameInfo &info) = 0;
  virtual void SetSendParams(uint32_t start_kbps, uint16_t min_kbps, uint16_t max_kbps) = 0;
  // False when no module sends. Otherwise `mode` becomes the smallest feedback mode of the
  // sending modules (-1 normal, 1 feedback) and the result says whether one of them must hold
  // back new packets.
  virtual bool GetFeedbackState(int *mode) = 0;
  // Drops what is queued and restarts the feedback senders (`flag` as for their reset).
  virtual void FlushSendQueue(bool flag) = 0;
};

} // namespace webrtc

#endif // RTP_RTCP_RTP_RTCP_MGR_H_
