// What a receiving video channel gives the render side's stream buffer: the drawing of a due
// picture and the delays of the render timing. Called on the stream buffer's "render.buf" thread.
#ifndef VIDEO_CODING_INCOMING_VIDEO_STREAM_BUF_CALLBACK_H_
#define VIDEO_CODING_INCOMING_VIDEO_STREAM_BUF_CALLBACK_H_

#include <cstdint>

#include "video/coding/video_frame.h"

namespace webrtc {

class IncomingVideoStreamBufCallback {
public:
  // The frame is valid only during the call.
  virtual void RenderFrame(VideoFrame *frame) = 0;
  // The render time base in ms: a picture is due at base + its rtp_time_ms. Any value is a
  // base, 0 as well; false when there is none yet, and every picture is rendered on arrival.
  virtual bool GetRenderOffset(int32_t *offset_ms) = 0;
  // The smallest arrival-to-render delay the store measured (ms), for lip synchronisation.
  virtual void SetBufferDelay(int delay_ms) = 0;
  virtual ~IncomingVideoStreamBufCallback() = default;
};

} // namespace webrtc

#endif // VIDEO_CODING_INCOMING_VIDEO_STREAM_BUF_CALLBACK_H_
