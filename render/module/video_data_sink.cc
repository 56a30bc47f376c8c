/*
 * A picture moves by two swaps, from the caller into pending_ and from there into current_.
 */
#include "render/module/video_data_sink.h"

namespace webrtc {

int32_t VideoDataSink::RenderFrame(VideoFrame &frame) {
  std::lock_guard<std::mutex> hold(lock_);
  // A picture still pending goes back to the caller in `frame`, undrawn.
  pending_.SwapFrame(frame);
  frame_pending_ = true;
  return 0;
}

const VideoFrame *VideoDataSink::TakeFrameToDraw(uint32_t render_id, bool *changed) {
  bool use_hook = false;
  // On true a pending picture stays pending for a later call; if use_hook is still false, current_
  // is drawn again.
  if (feedback_->GetImage(render_id, current_, &hook_, &use_hook)) {
    *changed = true;
  } else {
    std::lock_guard<std::mutex> hold(lock_);
    *changed = frame_pending_;
    if (frame_pending_) {
      current_.SwapFrame(pending_);
      frame_pending_ = false;
    }
  }
  const VideoFrame *frame = use_hook ? &hook_ : &current_;
  if (frame->length == 0 && frame->native_handle == nullptr) {
    return nullptr;
  }
  return frame;
}

} // namespace webrtc
