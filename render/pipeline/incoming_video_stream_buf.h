// Between a receiving video channel's decoder and its renderer: keeps the decoded pictures and
// releases each one to the channel at its render time, from its own thread "render.buf".
// DeliverFrame comes on the decoder's thread, Start and Stop on the channel owner's.
#ifndef RENDER_PIPELINE_INCOMING_VIDEO_STREAM_BUF_H_
#define RENDER_PIPELINE_INCOMING_VIDEO_STREAM_BUF_H_

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/critical_section_wrapper.h"
#include "base/event_wrapper.h"
#include "base/thread_wrapper.h"
#include "video/coding/incoming_video_stream_buf_callback.h"
#include "video/coding/video_frame.h"
#include "video/coding/video_frame_buffer.h"

namespace webrtc {

class IncomingVideoStreamBuf {
public:
  // The callback must outlive the running period.
  explicit IncomingVideoStreamBuf(IncomingVideoStreamBufCallback *callback);
  // The owner stops the buffer first.
  virtual ~IncomingVideoStreamBuf();
  IncomingVideoStreamBuf(const IncomingVideoStreamBuf &) = delete;
  IncomingVideoStreamBuf &operator=(const IncomingVideoStreamBuf &) = delete;

  // 0 when running (also when it already ran), -1 when the thread could not be started.
  virtual int32_t Start();
  // Joins the thread and drops every waiting picture; 0.
  virtual int32_t Stop();
  // Takes the frame's content (the caller keeps an empty frame); dropped while stopped or when
  // the store is full, and then the caller's frame is left as it was.
  virtual void DeliverFrame(VideoFrame *frame);
  // Any thread: the pictures the store dropped unshown so far.
  virtual int32_t FramesDropped();

private:
  static bool RunPass(void *self);

  std::unique_ptr<CriticalSectionWrapper> api_lock_;
  // Guards thread_attached_ and one pass of the render loop.
  std::unique_ptr<CriticalSectionWrapper> thread_lock_;
  std::unique_ptr<CriticalSectionWrapper> buffer_lock_;
  std::unique_ptr<ThreadWrapper> thread_;
  std::unique_ptr<EventWrapper> event_;
  std::atomic<bool> running_{false};
  // False once Stop detached the thread; read by the render pass under thread_lock_.
  bool thread_attached_ = false;
  IncomingVideoStreamBufCallback *const callback_;
  VideoFrameBuffer frames_;
  int32_t wait_ms_ = 10;
};

} // namespace webrtc

#endif // RENDER_PIPELINE_INCOMING_VIDEO_STREAM_BUF_H_
