/*
 * Builds a render view in two steps: the maker set through SetPlatformRenderViewMaker supplies the
 * platform part, then CreateRenderViewOver wraps and initialises it. A null from the maker or a
 * failed Init ends as a null view.
 */
#include "render/module/render_view.h"

#include <atomic>
#include <utility>

namespace webrtc {
namespace {

std::atomic<PlatformRenderViewMaker> g_platform_view_maker{nullptr};

} // namespace

void SetPlatformRenderViewMaker(PlatformRenderViewMaker maker) { g_platform_view_maker = maker; }

std::unique_ptr<RenderView> CreateRenderView(void *handle, RenderViewCallback *callback,
                                             void *mouse_handler) {
  // Read once, so the null check and the call use the same maker even if another thread sets a new
  // one between them.
  const PlatformRenderViewMaker maker = g_platform_view_maker;
  if (maker == nullptr) {
    return nullptr;
  }
  return CreateRenderViewOver(maker(callback, mouse_handler), handle, callback);
}

RenderView::RenderView(std::unique_ptr<PlatformSpecificRenderView> platform_view, void *handle,
                       RenderViewCallback *callback)
    : platform_view_(std::move(platform_view)), handle_(handle) {
  callback->OnViewReady();
}

std::unique_ptr<RenderView>
CreateRenderViewOver(std::unique_ptr<PlatformSpecificRenderView> platform_view, void *handle,
                     RenderViewCallback *callback) {
  if (!platform_view) {
    return nullptr;
  }
  auto view = std::make_unique<RenderView>(std::move(platform_view), handle, callback);
  // The draw thread's pace comes from the page's swap completions, not from a suggested rate.
  constexpr int32_t kNoSuggestedFrameRate = 0;
  // OnViewReady has already run by now, so a callback can hear it although the caller then gets
  // null.
  if (!view->Init(kNoSuggestedFrameRate)) {
    return nullptr;
  }
  return view;
}

} // namespace webrtc
