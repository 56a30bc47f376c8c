// A channel's stream decoder as the channel sees it. Apart from the other channel parts, so that
// video coding's receive side can implement it without the RTP manager's audio names.
#ifndef VIDEO_ENGINE_VIE_STREAM_DECODER_H_
#define VIDEO_ENGINE_VIE_STREAM_DECODER_H_

#include <cstddef>
#include <cstdint>

#include "media/receive_statistics.h"
#include "media/rtp_header.h"
#include "media/video_stream_state.h"
#include "video/coding/video_frame.h"

namespace webrtc {

// Decoded pictures of one stream decoder, on its decoding thread; the picture is valid during the
// call only.
class ViEDecodedFrameObserver {
public:
  virtual void DeliverDecodedFrame(VideoFrame *picture) = 0;

protected:
  virtual ~ViEDecodedFrameObserver() = default;
};

// The channel's view of its stream decoder (the shape of video coding's VideoStreamDecoder).
class ViEStreamDecoder {
public:
  virtual ~ViEStreamDecoder() = default;
  // One received payload with its parsed header; `state` gets the feedback for the RTP module.
  virtual int32_t IncomingPacket(const uint8_t *payload, size_t length,
                                 const WebRtcRTPHeader &header, int64_t now_ms,
                                 VideoStreamState *state) = 0;
  virtual void GetStatistics(JitterAndLostStatistics *jitter,
                             VideoDecoderStatistics *decoder) const = 0;
  virtual void SetReceiveFlag(int32_t bits) = 0;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_STREAM_DECODER_H_
