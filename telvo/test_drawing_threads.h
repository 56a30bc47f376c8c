// The drawing threads of a renderer stand-in in the tests: one per window, each attached to the
// loop of its view and running a Drawing (with `loop`, `factory`, `thread` and a `Step` that the
// thread starts with). Start and Stop run on the caller's thread.
#ifndef TELVO_TEST_DRAWING_THREADS_H_
#define TELVO_TEST_DRAWING_THREADS_H_

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/pepper/completion_callback.h"
#include "platform/pepper/message_loop.h"

// A drawing step's removal check: once the view's removal is pending, the drawing stops for good
// and runs the removal callback once. True when the step is to draw nothing.
template <class Handle>
bool StopForRemoval(Handle *view, bool *stopped, std::atomic<int> *removal_callbacks) {
  if (*stopped)
    return true;
  if (!view->removePending)
    return false;
  *stopped = true;
  if (view->removeCallback) {
    // Counted first: the callback lets the main thread remove this drawing at once.
    ++*removal_callbacks;
    view->removeCallback->Run(0);
  }
  return true;
}

// A drawing side stuck before its next drawing step: it runs the work posted to the view's loop
// but never reads the view, so a removal asked of it never finishes. A Mark, like any work, runs
// after everything posted to the loop before it. `DrawLoopOf(handle)` is the view's loop.
template <class Handle> struct StuckDrawing {
  explicit StuckDrawing(Handle *handle) : loop(DrawLoopOf(handle)) {}
  void Step(int32_t) {}
  void Mark(int32_t) { ++marks; }

  pp::MessageLoop loop;
  pp::CompletionCallbackFactory<StuckDrawing> factory{this};
  std::thread thread;
  std::atomic<int> marks{0};
};

template <class Drawing, class Handle> class DrawingThreads {
public:
  ~DrawingThreads() {
    while (StopAny()) {
    }
  }

  // A drawing of the window on a thread of its own; false when it has one already.
  bool Start(Handle *window) {
    std::lock_guard<std::mutex> hold(lock_);
    if (drawings_.count(window))
      return false;
    auto drawing = std::make_unique<Drawing>(window);
    Drawing *raw = drawing.get();
    drawing->thread = std::thread([raw] {
      raw->loop.AttachToCurrentThread();
      raw->loop.PostWork(raw->factory.NewCallback(&Drawing::Step), 0);
      raw->loop.Run();
    });
    drawings_[window] = std::move(drawing);
    return true;
  }

  // Quits the window's drawing thread and waits for it; null when the window has none.
  std::unique_ptr<Drawing> Stop(const void *window) {
    std::unique_ptr<Drawing> drawing;
    {
      std::lock_guard<std::mutex> hold(lock_);
      auto found = drawings_.find(static_cast<Handle *>(const_cast<void *>(window)));
      if (found == drawings_.end())
        return nullptr;
      drawing = std::move(found->second);
      drawings_.erase(found);
    }
    drawing->loop.PostQuit(true);
    drawing->thread.join();
    return drawing;
  }

  // Stops one of the drawings; null when there is none.
  std::unique_ptr<Drawing> StopAny() {
    const void *window = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (drawings_.empty())
        return nullptr;
      window = drawings_.begin()->first;
    }
    return Stop(window);
  }

  // Runs the function on each live drawing, under the table's lock.
  template <class Function> void ForEach(Function function) {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto &entry : drawings_)
      function(entry.first, *entry.second);
  }

  size_t size() {
    std::lock_guard<std::mutex> hold(lock_);
    return drawings_.size();
  }

private:
  std::mutex lock_;
  std::map<Handle *, std::unique_ptr<Drawing>> drawings_;
};

#endif // TELVO_TEST_DRAWING_THREADS_H_
