#include "render/module/last_drawn_frame.h"

#include <algorithm>

namespace webrtc {
namespace {

bool SamePlacement(const RenderPlacement &a, const RenderPlacement &b) {
  return a.rect == b.rect && a.crop == b.crop && a.rotation == b.rotation && a.z == b.z &&
         a.draw == b.draw && a.extra == b.extra;
}

// A picture that is new since the last draw changes the frame even at the same place.
bool SameItem(const DrawItem &now, const DrawItem &drawn) {
  return !now.changed && now.render_id == drawn.render_id && now.frame == drawn.frame &&
         SamePlacement(now.placement, drawn.placement);
}

} // namespace

bool LastDrawnFrame::Shows(uint32_t width, uint32_t height,
                           const std::vector<DrawItem> &items) const {
  return known_ && width == width_ && height == height_ &&
         std::equal(items.begin(), items.end(), items_.begin(), items_.end(), SameItem);
}

void LastDrawnFrame::Remember(uint32_t width, uint32_t height, const std::vector<DrawItem> &items) {
  known_ = true;
  width_ = width;
  height_ = height;
  items_ = items;
}

} // namespace webrtc
