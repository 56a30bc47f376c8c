/*
 * Keeps decoded pictures in a store and runs the thread that empties it. DeliverFrame fills the
 * store under buffer_lock_ and wakes the thread through event_; each RunPass lends the shared
 * state to RunRenderPullStep for one round. Start and Stop take turns on api_lock_ and take
 * thread_lock_ inside it.
 */
#include "render/pipeline/incoming_video_stream_buf.h"

#include "video/coding/render_pull_step.h"

namespace webrtc {
namespace {

constexpr int32_t kFirstWaitMs = 10;

} // namespace

IncomingVideoStreamBuf::IncomingVideoStreamBuf(IncomingVideoStreamBufCallback *callback)
    : api_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      thread_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      buffer_lock_(CriticalSectionWrapper::CreateCriticalSection()), event_(EventWrapper::Create()),
      callback_(callback) {}

IncomingVideoStreamBuf::~IncomingVideoStreamBuf() { Stop(); }

int32_t IncomingVideoStreamBuf::Start() {
  CriticalSectionScoped api(api_lock_.get());
  if (running_) {
    return 0;
  }
  CriticalSectionScoped thread(thread_lock_.get());
  std::unique_ptr<ThreadWrapper> render_thread(
      CreateNamedThreadWrapper(&IncomingVideoStreamBuf::RunPass, this, "render.buf"));
  if (!render_thread) {
    return -1;
  }
  wait_ms_ = kFirstWaitMs;
  // Set before the thread starts, so its first pass already finds itself attached; a failed start
  // takes it back.
  thread_attached_ = true;
  unsigned int id = 0;
  if (!render_thread->Start(id)) {
    thread_attached_ = false;
    return -1;
  }
  thread_ = std::move(render_thread);
  running_ = true;
  return 0;
}

int32_t IncomingVideoStreamBuf::Stop() {
  CriticalSectionScoped api(api_lock_.get());
  if (!running_) {
    return 0;
  }
  // Cleared first, so DeliverFrame turns new pictures away while the thread is still ending.
  running_ = false;
  std::unique_ptr<ThreadWrapper> render_thread;
  {
    CriticalSectionScoped thread(thread_lock_.get());
    thread_attached_ = false;
    render_thread = std::move(thread_);
  }
  // Outside thread_lock_: the pass that is waiting needs it to see the detachment and end.
  event_->Set();
  if (render_thread && !render_thread->Stop()) {
    render_thread->WaitUntilEnded();
  }
  // The thread has ended by now, so no pass can be using a picture that is released here.
  CriticalSectionScoped buffer(buffer_lock_.get());
  frames_.ReleaseAll();
  return 0;
}

void IncomingVideoStreamBuf::DeliverFrame(VideoFrame *frame) {
  if (frame == nullptr || !running_) {
    return;
  }
  CriticalSectionScoped buffer(buffer_lock_.get());
  if (frames_.InsertFrame(frame) == 1) {
    event_->Set();
  }
}

int32_t IncomingVideoStreamBuf::FramesDropped() {
  CriticalSectionScoped buffer(buffer_lock_.get());
  return frames_.frames_dropped();
}

bool IncomingVideoStreamBuf::RunPass(void *self) {
  auto *buffer = static_cast<IncomingVideoStreamBuf *>(self);
  // The context points into the buffer object itself, so the object must outlive the thread; the
  // destructor's Stop joins it before the members go.
  const RenderPullContext context{
      &buffer->wait_ms_,         buffer->thread_lock_.get(), buffer->buffer_lock_.get(),
      &buffer->thread_attached_, buffer->event_.get(),       buffer->callback_,
      &buffer->frames_};
  return RunRenderPullStep(context);
}

} // namespace webrtc
