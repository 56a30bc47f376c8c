// The record through which an instance of the software build hands its view to the engine: the
// engine keeps its address as the window's identity, and the render view's drawing thread reads
// it. The instance owns it. `graphics` and the EGL objects change on the main thread under the
// GL gate, which a draw holds from reading them to handing its frame over; the flags and
// callbacks are handed over as the removal and resize steps say.
#ifndef TELVO_SOFT_PAGE_VIEW_HANDLE_H_
#define TELVO_SOFT_PAGE_VIEW_HANDLE_H_

#include <EGL/egl.h>

#include <atomic>
#include <cstdint>

#include "platform/pepper/completion_callback.h"
#include "platform/pepper/graphics_2d.h"
#include "platform/pepper/instance.h"
#include "platform/pepper/message_loop.h"
#include "platform/pepper/rect.h"

struct PageViewHandle {
  uint32_t reserved = 0;
  // Frames a second the drawing side aims at; 0 leaves its own default.
  int32_t frameRate = 0;
  pp::Instance *instance = nullptr;
  pp::Graphics2D *graphics = nullptr;
  EGLDisplay eglDisplay = EGL_NO_DISPLAY;
  EGLSurface eglSurface = EGL_NO_SURFACE;
  EGLContext eglContext = EGL_NO_CONTEXT;
  pp::MessageLoop **drawLoop = nullptr;
  pp::Size *size = nullptr;
  bool removePending = false;
  // Set on the drawing thread, cleared on the main thread.
  std::atomic<bool> resizePending{false};
  // Run once, with 0, when the drawing side has stopped drawing into the view for good.
  pp::CompletionCallback *removeCallback = nullptr;
  // Run by the drawing side, paused, to have the surfaces re-made at the new size.
  std::atomic<pp::CompletionCallback *> resizeCallback{nullptr};
  // Set by the drawing side while paused for a resize: run to resume it.
  pp::CompletionCallback *resumeCallback = nullptr;
};

#endif // TELVO_SOFT_PAGE_VIEW_HANDLE_H_
