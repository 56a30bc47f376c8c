#include "render/module/draw_scheduler.h"

#include <algorithm>
#include <cstdio>

namespace webrtc {
namespace {

constexpr int32_t kLostContext = -50;

int32_t UsableFrameRate(int32_t frame_rate) {
  return frame_rate >= 1 && frame_rate <= 60 ? frame_rate : DrawScheduler::kDefaultFrameRate;
}

} // namespace

DrawScheduler::DrawScheduler(int32_t frame_rate, uint32_t answer_wait_ms)
    : frame_rate_(UsableFrameRate(frame_rate)), answer_wait_ms_(answer_wait_ms),
      thread_(CreateNamedThreadWrapper(&DrawScheduler::ThreadRun, this, "draw")),
      loop_stopped_(EventWrapper::Create()) {}

DrawScheduler::~DrawScheduler() {
  if (thread_) {
    thread_->Stop();
  }
  callbacks_.CancelAll();
  // A resume the page was handed and has not run would point into this scheduler: taken back
  // and freed. Windows go on the page's main thread, the one that runs it.
  if (resume_outstanding_ && handle_ != nullptr) {
    handle_->SetResumeCallback(nullptr);
    resume_.Run(PP_ERROR_ABORTED);
  }
}

bool DrawScheduler::Start(pp::MessageLoop loop, DrawHandle *handle) {
  loop_ = loop;
  handle_ = handle;
  unsigned int id = 0;
  return thread_ && !loop_.is_null() && thread_->Start(id);
}

bool DrawScheduler::ThreadRun(void *self) { return static_cast<DrawScheduler *>(self)->Run(); }

bool DrawScheduler::Run() {
  if (loop_.is_null()) {
    return false;
  }
  if (!attached_) {
    if (loop_.AttachToCurrentThread() != PP_OK) {
      return false;
    }
    attached_ = true;
  }
  loop_.Run();
  loop_stopped_->Set();
  return attached_;
}

bool DrawScheduler::Apply(DrawTarget *view, bool add) {
  auto request = std::make_shared<DrawRequest>();
  request->view = view;
  request->add = add;
  request->done.reset(EventWrapper::Create());
  {
    std::lock_guard<std::mutex> hold(lock_);
    requests_.push_back(request);
  }
  if (loop_.PostWork(callbacks_.NewCallback(&DrawScheduler::OnDrawWork), 0) != PP_OK) {
    return false; // a later work item applies it
  }
  if (request->done->Wait(answer_wait_ms_) == kEventSignaled) {
    return true;
  }
  std::fprintf(stderr, "draw: the draw thread did not %s a view within %u ms\n",
               add ? "add" : "remove", answer_wait_ms_);
  std::lock_guard<std::mutex> hold(lock_);
  requests_.erase(std::remove(requests_.begin(), requests_.end(), request), requests_.end());
  return false;
}

bool DrawScheduler::AddView(DrawTarget *view) { return Apply(view, true); }

bool DrawScheduler::WaitForLoopReturn(const char *what) {
  if (loop_stopped_->Wait(answer_wait_ms_) == kEventSignaled) {
    return true;
  }
  std::fprintf(stderr, "draw: the draw loop did not return for %s within %u ms\n", what,
               answer_wait_ms_);
  return false;
}

bool DrawScheduler::RemoveView(DrawTarget *view) {
  removing_ = true;
  // The loop finishes the work that is due and returns; the thread runs it again.
  bool answered = true;
  if (loop_.PostQuit(false) == PP_OK) {
    answered = WaitForLoopReturn("a removal");
  }
  removing_ = false;
  return Apply(view, false) && answered;
}

bool DrawScheduler::StopLoop() {
  attached_ = false;
  if (loop_.PostQuit(true) != PP_OK) {
    return true;
  }
  return WaitForLoopReturn("its end");
}

void DrawScheduler::OnDrawWork(int32_t) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (const std::shared_ptr<DrawRequest> &request : requests_) {
      if (request->add) {
        views_[request->view] = true;
      } else {
        views_.erase(request->view);
      }
      request->done->Set();
    }
    requests_.clear();
  }
  if (handle_ == nullptr) {
    return;
  }
  if (!stopped_ && handle_->RemovePending()) {
    stopped_ = true;
    if (pp::CompletionCallback *removal = handle_->RemoveCallback()) {
      removal->Run(0);
    }
  }
  if (!stopped_) {
    if (!resizing_ && handle_->ResizePending() && handle_->ResizeCallback() != nullptr) {
      resizing_ = true;
      steps_since_resize_ended_ = 0;
      resume_ = callbacks_.NewCallback(&DrawScheduler::OnResume);
      resume_outstanding_ = true;
      handle_->SetResumeCallback(&resume_);
      handle_->ResizeCallback()->Run(0);
    } else if (resizing_ && !handle_->ResizePending()) {
      // The resize is over but nobody ran the resume callback: go on without it, once the page
      // side has had ample time to finish re-making its surfaces.
      if (++steps_since_resize_ended_ >= frame_rate_) {
        ResumeDrawing();
      }
    }
  }
  std::vector<DrawTarget *> views;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto &entry : views_) {
      views.push_back(entry.first);
    }
  }
  for (DrawTarget *view : views) {
    view->Draw(*this, stopped_, resizing_ && !stopped_);
  }
}

void DrawScheduler::OnContextLost(int32_t) { OnDrawWork(kLostContext); }

void DrawScheduler::OnFrameDone(int32_t result) {
  if (stopped_ && removing_) {
    return;
  }
  OnDrawWork(result);
}

// Runs on the page's main thread: drawing goes on on the draw thread, at the paused steps' next
// timed step (a step posted here would start a second chain of steps at every resize).
void DrawScheduler::OnResume(int32_t) {
  resume_outstanding_ = false;
  handle_->SetResumeCallback(nullptr);
  resizing_ = false;
}

void DrawScheduler::ResumeDrawing() {
  std::fprintf(stderr, "draw: a resize ended without resuming the drawing; resumed\n");
  resizing_ = false;
}

} // namespace webrtc
