// A test stand-in for the engine's renderer: for every window added with a view handle, a
// drawing thread attaches to the view's loop and draws into its context between the loop's
// work, stops for good at a step that finds the removal pending (running the removal callback
// once), and quits when the window is removed. Add and Remove run on the caller's thread.
#ifndef TELVO_RENDERER_STAND_IN_H_
#define TELVO_RENDERER_STAND_IN_H_

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/pepper/completion_callback.h"
#include "platform/pepper/gles2_binding.h"
#include "platform/pepper/message_loop.h"
#include "telvo/view_handle.h"

class RendererStandIn {
public:
  struct Drawing {
    explicit Drawing(ViewHandle *handle) : view(handle), loop(*handle->drawLoop) {}

    void Step(int32_t) {
      if (stopped)
        return;
      if (view->removePending) {
        stopped = true;
        if (view->removeCallback) {
          // Counted first: the callback lets the main thread remove this drawing at once.
          ++removal_callbacks;
          view->removeCallback->Run(0);
        }
        return;
      }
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

  ~RendererStandIn() { RemoveAll(); }

  void Add(void *window, const voip2::WindowSettings *settings) {
    auto *view = static_cast<ViewHandle *>(window);
    std::lock_guard<std::mutex> hold(lock_);
    if (drawings_.count(view) || !view->drawLoop)
      return;
    last_settings = *settings;
    auto drawing = std::make_unique<Drawing>(view);
    Drawing *raw = drawing.get();
    drawing->thread = std::thread([raw] {
      raw->loop.AttachToCurrentThread();
      raw->loop.PostWork(raw->factory.NewCallback(&Drawing::Step), 0);
      raw->loop.Run();
    });
    drawings_[view] = std::move(drawing);
  }

  // Quits the view's drawing thread and waits for it; records whether its context was still
  // there, as a drawing thread needs it to be until then.
  void Remove(void *window) {
    std::unique_ptr<Drawing> drawing;
    {
      std::lock_guard<std::mutex> hold(lock_);
      auto found = drawings_.find(static_cast<ViewHandle *>(window));
      if (found == drawings_.end())
        return;
      drawing = std::move(found->second);
      drawings_.erase(found);
    }
    context_present_at_removal = drawing->view->context != nullptr;
    finished_frames += drawing->frames;
    finished_removal_callbacks += drawing->removal_callbacks;
    drawing->loop.PostQuit(true);
    drawing->thread.join();
  }

  void RemoveAll() {
    while (true) {
      void *window = nullptr;
      {
        std::lock_guard<std::mutex> hold(lock_);
        if (drawings_.empty())
          return;
        window = drawings_.begin()->first;
      }
      Remove(window);
    }
  }

  int Frames() {
    std::lock_guard<std::mutex> hold(lock_);
    int frames = finished_frames;
    for (auto &entry : drawings_)
      frames += entry.second->frames;
    return frames;
  }

  int RemovalCallbacks() {
    std::lock_guard<std::mutex> hold(lock_);
    int callbacks = finished_removal_callbacks;
    for (auto &entry : drawings_)
      callbacks += entry.second->removal_callbacks;
    return callbacks;
  }

  size_t Windows() {
    std::lock_guard<std::mutex> hold(lock_);
    return drawings_.size();
  }

  voip2::WindowSettings last_settings;
  bool context_present_at_removal = false;

private:
  std::mutex lock_;
  std::map<ViewHandle *, std::unique_ptr<Drawing>> drawings_;
  int finished_frames = 0;
  int finished_removal_callbacks = 0;
};

#endif // TELVO_RENDERER_STAND_IN_H_
