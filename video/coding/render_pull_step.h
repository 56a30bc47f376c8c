// One turn of the render side's "render.buf" thread: wait for a picture or the next due time,
// ask the channel for the render time base, hand it the due picture and keep the store's
// frames cycling. Runs on that thread only; the owner's fields are borrowed for the turn.
#ifndef VIDEO_CODING_RENDER_PULL_STEP_H_
#define VIDEO_CODING_RENDER_PULL_STEP_H_

#include <cstdint>

#include "base/critical_section_wrapper.h"
#include "base/event_wrapper.h"
#include "video/coding/incoming_video_stream_buf_callback.h"
#include "video/coding/video_frame_buffer.h"

namespace webrtc {

// The stream buffer's fields that a turn uses, all owned by the stream buffer.
struct RenderPullContext {
  int32_t *wait_ms;                   // time until the next turn
  CriticalSectionWrapper *main_lock;  // held for the turn's work and the callback
  CriticalSectionWrapper *store_lock; // serialises the store
  const bool *running;                // read under the main lock
  EventWrapper *wake_event;           // set by whoever inserts the first waiting picture
  IncomingVideoStreamBufCallback *callback;
  VideoFrameBuffer *store;
};

// False once the owner has stopped running (the thread then ends); a failed wait only ends
// the turn. Time is the process clock.
bool RunRenderPullStep(const RenderPullContext &context);

} // namespace webrtc

#endif // VIDEO_CODING_RENDER_PULL_STEP_H_
