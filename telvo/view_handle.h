// The record through which an instance hands its view to the engine: the engine keeps its
// address as the window's identity, and the renderer's drawing thread reads it. The instance
// owns it; `type` and `drawLoop` change on the main thread, `context`, `contextGeneration` and
// the size it points at only under the GL gate (a draw holds it from reading them to the swap),
// `removePending` and `removeCallback` only on the drawing thread.
#ifndef TELVO_VIEW_HANDLE_H_
#define TELVO_VIEW_HANDLE_H_

#include <cstdint>

#include "platform/pepper/completion_callback.h"
#include "platform/pepper/graphics_3d.h"
#include "platform/pepper/message_loop.h"
#include "platform/pepper/rect.h"

struct ViewHandle {
  uint32_t type = 0; // 1 main, 2 secondary
  pp::Graphics3D *context = nullptr;
  // One more for each new context (after a loss): the drawing side's GL objects of an older one
  // are gone with it.
  uint32_t contextGeneration = 0;
  pp::MessageLoop *drawLoop = nullptr;
  pp::Size *size = nullptr;
  bool removePending = false;
  // Run once, with 0, when the drawing side has stopped drawing into the view for good.
  pp::CompletionCallback *removeCallback = nullptr;
};

#endif // TELVO_VIEW_HANDLE_H_
