// A test stand-in for the software build's render view: for every window added with a page view
// handle, a drawing thread attaches to the view's loop and, between the loop's work, clears the
// view's pbuffer to a colour at the view's size, reads it back into a 2D image and flushes it
// (the next step runs when the flush completes). It pauses for a resize as the handle asks,
// stops for good at a step that finds the removal pending (running the removal callback once),
// and quits when the window is removed. Add and Remove run on the caller's thread.
#ifndef TELVO_SOFT_FAKE_SOFT_DRAW_H_
#define TELVO_SOFT_FAKE_SOFT_DRAW_H_

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <atomic>
#include <memory>
#include <thread>

#include "libvoip/voip2/voip_types.h"
#include "platform/pepper/completion_callback.h"
#include "platform/pepper/image_data.h"
#include "platform/pepper/message_loop.h"
#include "telvo/soft/page_view_handle.h"
#include "telvo/test_drawing_threads.h"

inline pp::MessageLoop DrawLoopOf(PageViewHandle *view) { return **view->drawLoop; }

class FakeSoftDraw {
public:
  struct Drawing {
    explicit Drawing(PageViewHandle *handle) : view(handle), loop(DrawLoopOf(handle)) {}

    void Step(int32_t) {
      // A paused drawing goes on from Resume.
      if (resizing || StopForRemoval(view, &stopped, &removal_callbacks))
        return;
      if (view->resizePending && view->resizeCallback) {
        resizing = true;
        resume = factory.NewCallback(&Drawing::Resume);
        view->resumeCallback = &resume;
        ++resizes;
        view->resizeCallback->Run(0);
        return;
      }
      if (!Draw())
        loop.PostWork(factory.NewCallback(&Drawing::Step), 5);
    }

    // Run by the instance on the main thread once the surfaces are re-made.
    void Resume(int32_t) {
      view->resumeCallback = nullptr;
      resizing = false;
      loop.PostWork(factory.NewCallback(&Drawing::Step), 0);
    }

    // False when there is nothing to draw into yet.
    bool Draw() {
      pp::Graphics2D *graphics = view->graphics;
      const pp::Size size = *view->size;
      if (!graphics || view->eglSurface == EGL_NO_SURFACE || size.IsEmpty())
        return false;
      pp::ImageData image(view->instance, PP_IMAGEDATAFORMAT_RGBA_PREMUL, size, false);
      if (!image.data() || image.stride() != size.width() * 4)
        return false;
      eglMakeCurrent(view->eglDisplay, view->eglSurface, view->eglSurface, view->eglContext);
      glViewport(0, 0, size.width(), size.height());
      glClearColor(0, 1, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.data());
      eglMakeCurrent(view->eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      graphics->ReplaceContents(&image);
      last_width = size.width();
      last_height = size.height();
      ++frames;
      return graphics->Flush(factory.NewCallback(&Drawing::Step)) == PP_OK_COMPLETIONPENDING;
    }

    PageViewHandle *view;
    pp::MessageLoop loop;
    pp::CompletionCallbackFactory<Drawing> factory{this};
    pp::CompletionCallback resume;
    std::thread thread;
    bool stopped = false; // drawing thread only
    std::atomic<bool> resizing{false};
    std::atomic<int> frames{0};
    std::atomic<int> resizes{0};
    std::atomic<int> removal_callbacks{0};
    std::atomic<int> last_width{0};
    std::atomic<int> last_height{0};
  };

  void Add(void *window, const voip2::WindowSettings *) {
    auto *view = static_cast<PageViewHandle *>(window);
    if (!view->drawLoop || !*view->drawLoop)
      return;
    if (threads_.Start(view))
      last_window = view;
  }

  // What a drawing did so far.
  struct Counts {
    int frames = 0;
    int resizes = 0;
    int removal_callbacks = 0;
    int last_width = 0; // of the last frame
    int last_height = 0;
  };

  // Records whether the view's surfaces were still there, as its drawing thread needs them until
  // it is stopped, and what the drawing did.
  void Remove(void *window) {
    if (std::unique_ptr<Drawing> drawing = threads_.Stop(window)) {
      surfaces_present_at_removal =
          drawing->view->graphics != nullptr && drawing->view->eglContext != EGL_NO_CONTEXT;
      removed = CountsOf(*drawing);
    }
  }

  void RemoveAll() {
    while (std::unique_ptr<Drawing> drawing = threads_.StopAny())
      removed = CountsOf(*drawing);
  }

  // The window's drawing so far; zeros when it has none.
  Counts Live(const void *window) {
    Counts counts;
    threads_.ForEach([&](const PageViewHandle *view, Drawing &drawing) {
      if (view == window)
        counts = CountsOf(drawing);
    });
    return counts;
  }

  size_t Windows() { return threads_.size(); }

  const void *last_window = nullptr; // the last one added
  bool surfaces_present_at_removal = false;
  Counts removed; // of the last drawing stopped

private:
  static Counts CountsOf(const Drawing &drawing) {
    Counts counts;
    counts.frames = drawing.frames;
    counts.resizes = drawing.resizes;
    counts.removal_callbacks = drawing.removal_callbacks;
    counts.last_width = drawing.last_width;
    counts.last_height = drawing.last_height;
    return counts;
  }

  DrawingThreads<Drawing, PageViewHandle> threads_;
};

#endif // TELVO_SOFT_FAKE_SOFT_DRAW_H_
