// A test stand-in for the engine's renderer: for every window added with a view handle, a
// drawing thread attaches to the view's loop and draws into its context between the loop's
// work, stops for good at a step that finds the removal pending (running the removal callback
// once), and quits when the window is removed. Add and Remove run on the caller's thread.
#ifndef TELVO_FAKE_RENDERER_H_
#define TELVO_FAKE_RENDERER_H_

#include <atomic>
#include <memory>
#include <thread>

#include "platform/pepper/completion_callback.h"
#include "platform/pepper/gles2_binding.h"
#include "platform/pepper/message_loop.h"
#include "render/window_types.h"
#include "telvo/test_drawing_threads.h"
#include "telvo/view_handle.h"

inline pp::MessageLoop DrawLoopOf(ViewHandle *view) { return *view->drawLoop; }

class FakeRenderer {
public:
  struct Drawing {
    explicit Drawing(ViewHandle *handle) : view(handle), loop(DrawLoopOf(handle)) {}

    void Step(int32_t) {
      if (StopForRemoval(view, &stopped, &removal_callbacks))
        return;
      if (view->context && pp::GLES2Interface()) {
        const PP_Resource context = view->context->pp_resource();
        pp::GLES2Interface()->ClearColor(context, 0, 1, 0, 1);
        pp::GLES2Interface()->Clear(context, 0x4000);
        view->context->SwapBuffers(pp::CompletionCallback());
        ++frames;
      }
      loop.PostWork(factory.NewCallback(&Drawing::Step), 1);
    }

    ViewHandle *view;
    pp::MessageLoop loop;
    pp::CompletionCallbackFactory<Drawing> factory{this};
    std::thread thread;
    bool stopped = false; // drawing thread only
    std::atomic<int> frames{0};
    std::atomic<int> removal_callbacks{0};
  };

  void Add(void *window, const voip2::WindowSettings *settings) {
    auto *view = static_cast<ViewHandle *>(window);
    if (!view->drawLoop)
      return;
    last_settings = *settings;
    threads_.Start(view);
  }

  // Records whether the view's context was still there, as its drawing thread needs it to be
  // until it is stopped.
  void Remove(void *window) {
    if (std::unique_ptr<Drawing> drawing = threads_.Stop(window)) {
      context_present_at_removal = drawing->view->context != nullptr;
      Finished(*drawing);
    }
  }

  void RemoveAll() {
    while (std::unique_ptr<Drawing> drawing = threads_.StopAny())
      Finished(*drawing);
  }

  int Frames() {
    int frames = finished_frames;
    threads_.ForEach([&](const ViewHandle *, Drawing &drawing) { frames += drawing.frames; });
    return frames;
  }

  int RemovalCallbacks() {
    int callbacks = finished_removal_callbacks;
    threads_.ForEach(
        [&](const ViewHandle *, Drawing &drawing) { callbacks += drawing.removal_callbacks; });
    return callbacks;
  }

  size_t Windows() { return threads_.size(); }

  voip2::WindowSettings last_settings;
  bool context_present_at_removal = false;

private:
  void Finished(const Drawing &drawing) {
    finished_frames += drawing.frames;
    finished_removal_callbacks += drawing.removal_callbacks;
  }

  // Counts of the drawings stopped so far; the caller's thread.
  int finished_frames = 0;
  int finished_removal_callbacks = 0;
  DrawingThreads<Drawing, ViewHandle> threads_;
};

#endif // TELVO_FAKE_RENDERER_H_
