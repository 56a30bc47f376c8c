#include "render/geometry/button_placement.h"

#include <algorithm>

namespace webrtc {

bool PlaceButtonInArea(const ViewRect &area, uint32_t picture_width, uint32_t picture_height,
                       uint32_t view_width, uint32_t view_height, uint32_t position,
                       int32_t offset_x, int32_t offset_y, int32_t item_margin, ViewRect *rect) {
  if (!(area.x0 < area.x1) || !(area.y0 < area.y1) || view_width == 0 || view_height == 0) {
    return false;
  }
  const float view_w = static_cast<float>(view_width);
  const float view_h = static_cast<float>(view_height);
  const float width = std::min(static_cast<float>(picture_width) / view_w, area.Width());
  const float height = std::min(static_cast<float>(picture_height) / view_h, area.Height());
  const float margin = static_cast<float>(item_margin);
  float x0 = area.x1 - width - margin / view_w;
  float y0;
  if (position == kButtonTopRight) {
    y0 = area.y0 + margin / view_h;
  } else if (position == kButtonBottomRight) {
    y0 = area.y1 - height - margin / view_h;
  } else {
    return false;
  }
  x0 += static_cast<float>(offset_x) / view_w;
  y0 += static_cast<float>(offset_y) / view_h;
  *rect = ViewRect{x0, x0 + width, y0, y0 + height};
  return true;
}

} // namespace webrtc
