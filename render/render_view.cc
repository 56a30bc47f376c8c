#include "render/render_view.h"

#include <utility>

namespace webrtc {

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
  if (!view->Init(kNoSuggestedFrameRate)) {
    return nullptr;
  }
  return view;
}

} // namespace webrtc
