// The receiving half of video coding for one channel: received RTP video payloads go into the
// jitter buffer, complete frames to the decoder driver, decoded pictures to the channel, and
// each packet's call answers with the feedback the RTP module sends back (key-frame request,
// slice-loss report, picture acknowledgement, NACK list). IncomingPacket runs on the channel's
// packet thread; OnFrameDecoded on the decoder thread.
#ifndef VIDEO_CODING_VIDEO_STREAM_DECODER_H_
#define VIDEO_CODING_VIDEO_STREAM_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/critical_section_wrapper.h"
#include "base/thread_checker.h"
#include "media/receive_statistics.h"
#include "media/rtp_header.h"
#include "media/video_stream_state.h"
#include "video/coding/generic_decoder.h"
#include "video/coding/jitter_buffer.h"

namespace webrtc {

static_assert(VideoStreamState::kMaxMissing == VCMJitterBuffer::kMaxNackList,
              "the feedback holds a whole NACK list");

class VideoStreamDecoderObserver {
public:
  // Decoder thread; the picture is valid during the call only.
  virtual void DeliverDecodedFrame(VideoFrame *picture) = 0;

protected:
  ~VideoStreamDecoderObserver() = default;
};

class VideoStreamDecoder : public VCMGenericDecoderObserver {
public:
  // Bit 0 of SetReceiveFlag: no NACK list from then on.
  static constexpr int32_t kReceiveFlagNackOff = 0x1;

  // Without a decoder thread the driver runs its own "v.dec".
  VideoStreamDecoder(int32_t channel_id, VideoStreamDecoderObserver *observer,
                     talk_base::Thread *decoder_thread = nullptr,
                     VideoDecoderFactory *factory = BuiltInVideoDecoderFactory());
  ~VideoStreamDecoder() override;
  VideoStreamDecoder(const VideoStreamDecoder &) = delete;
  VideoStreamDecoder &operator=(const VideoStreamDecoder &) = delete;

  // Returns the last decoded sequence number (also in `state`), -1 for none.
  int32_t IncomingPacket(const uint8_t *payload, size_t length, const WebRtcRTPHeader &header,
                         int64_t now_ms, VideoStreamState *state);
  void GetStatistics(JitterAndLostStatistics *jitter, VideoDecoderStatistics *decoder) const;
  void SetReceiveFlag(int32_t bits);

  void OnFrameDecoded(VCMFrameBuffer *frame, VideoFrame *picture, bool key_wanted) override;
  void SetDecoderReady(bool ready) override;

private:
  std::unique_ptr<VCMJitterBuffer> jitter_buffer_;
  VideoStreamDecoderObserver *const observer_;
  bool decoder_ready_ = false;
  std::unique_ptr<CriticalSectionWrapper> lock_;
  bool key_frame_wanted_ = false;
  int64_t last_request_ms_ = 0;
  bool requested_before_ = false;
  int32_t ack_picture_id_ = -1;
  int32_t times_acknowledged_ = 0;
  int32_t nack_off_ = -1;
  std::unique_ptr<VCMGenericDecoder> decoder_;
  talk_base::ThreadChecker packet_thread_{"VideoStreamDecoder"};
};

} // namespace webrtc

#endif // VIDEO_CODING_VIDEO_STREAM_DECODER_H_
