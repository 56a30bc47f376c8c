// The drawing thread "draw" of one page render view, over the view's Pepper message loop: every
// draw step is a work item on the loop, paced by the page's swap or flush completions, or by a
// timer while there is nothing to present to or nothing new to present. It runs the removal
// hand-shake and, in the software build, the pause for a resize. AddView, RemoveView and StopLoop
// run on the render module's thread and wait, each at most kAnswerWaitMs, for the draw thread; the
// rest runs on "draw".
#ifndef RENDER_MODULE_DRAW_SCHEDULER_H_
#define RENDER_MODULE_DRAW_SCHEDULER_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/event_wrapper.h"
#include "base/thread_wrapper.h"
#include "platform/pepper/completion_callback.h"
#include "platform/pepper/message_loop.h"

namespace webrtc {

class DrawScheduler;

// What the scheduler reads of the page's view handle (both builds' records differ).
class DrawHandle {
public:
  virtual bool RemovePending() const = 0;
  virtual pp::CompletionCallback *RemoveCallback() const = 0;
  // The software build's resize hand-over; the 3D build has none.
  virtual bool ResizePending() const { return false; }
  virtual pp::CompletionCallback *ResizeCallback() const { return nullptr; }
  virtual void SetResumeCallback(pp::CompletionCallback *) {}

protected:
  virtual ~DrawHandle() = default;
};

// A view the scheduler draws: one step on the draw thread, which ends by handing the frame to
// the page with FrameDoneCallback as completion, or by PostFrameDone / PostContextLost.
class DrawTarget {
public:
  virtual void Draw(DrawScheduler &scheduler, bool stopped, bool resizing) = 0;

protected:
  virtual ~DrawTarget() = default;
};

class DrawScheduler {
public:
  static constexpr uint32_t kAnswerWaitMs = 10000;
  static constexpr int32_t kDefaultFrameRate = 40;
  static constexpr int64_t kDisplayRefreshMs = 1000 / 60;

  // A frame rate outside 1..60 takes kDefaultFrameRate.
  explicit DrawScheduler(int32_t frame_rate = kDefaultFrameRate,
                         uint32_t answer_wait_ms = kAnswerWaitMs);
  // Stops the thread (it is terminated when it does not end in time).
  ~DrawScheduler();
  DrawScheduler(const DrawScheduler &) = delete;
  DrawScheduler &operator=(const DrawScheduler &) = delete;

  // Starts the thread on the loop; false when it cannot run.
  bool Start(pp::MessageLoop loop, DrawHandle *handle);
  // False when the draw thread did not answer in time (logged).
  bool AddView(DrawTarget *view);
  bool RemoveView(DrawTarget *view);
  bool StopLoop();

  // Draw thread, from a view's Draw.
  pp::CompletionCallback FrameDoneCallback() {
    return callbacks_.NewCallback(&DrawScheduler::OnFrameDone);
  }
  void PostFrameDone() { PostFrameDone(FrameDoneCallback()); }
  // A frame's completion the page did not take runs as a timed step instead.
  void PostFrameDone(const pp::CompletionCallback &done) { loop_.PostWork(done, RetryDelayMs()); }
  // The page shows the view as it is: the next step looks again one display refresh later, as
  // soon as a handed frame's completion would have come.
  void PostNothingNew() { loop_.PostWork(FrameDoneCallback(), kDisplayRefreshMs); }
  void PostContextLost() {
    loop_.PostWork(callbacks_.NewCallback(&DrawScheduler::OnContextLost), RetryDelayMs());
  }

  int64_t RetryDelayMs() const { return 1000 / frame_rate_; }

private:
  struct DrawRequest {
    DrawTarget *view;
    bool add;
    std::unique_ptr<EventWrapper> done;
  };

  static bool ThreadRun(void *self);
  bool Run();
  bool Apply(DrawTarget *view, bool add);
  bool WaitForLoopReturn(const char *what);
  void OnDrawWork(int32_t result);
  void OnContextLost(int32_t result);
  void OnFrameDone(int32_t result);
  void OnResume(int32_t result);
  void ResumeDrawing();

  const int32_t frame_rate_;
  const uint32_t answer_wait_ms_;
  std::unique_ptr<ThreadWrapper> thread_;
  std::unique_ptr<EventWrapper> loop_stopped_;
  std::mutex lock_; // guards requests_ and views_
  std::vector<std::shared_ptr<DrawRequest>> requests_;
  std::map<DrawTarget *, bool> views_;
  pp::MessageLoop loop_;
  DrawHandle *handle_ = nullptr;
  std::atomic<bool> stopped_{false};
  std::atomic<bool> attached_{false};
  std::atomic<bool> removing_{false};
  // Cleared by the resume callback on the page's main thread.
  std::atomic<bool> resizing_{false};
  // resume_ is handed to the page and not run yet.
  std::atomic<bool> resume_outstanding_{false};
  // Draw thread only.
  int32_t steps_since_resize_ended_ = 0;
  pp::CompletionCallback resume_;
  pp::CompletionCallbackFactory<DrawScheduler> callbacks_{this};
};

} // namespace webrtc

#endif // RENDER_MODULE_DRAW_SCHEDULER_H_
