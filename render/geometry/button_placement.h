// Where a button's picture goes inside one of the areas its window hands out: at the area's
// top-right or bottom-right corner, inset by the item margin and moved by pixel offsets. Also the
// window's hit-test rectangle. Pure; any thread.
#ifndef RENDER_GEOMETRY_BUTTON_PLACEMENT_H_
#define RENDER_GEOMETRY_BUTTON_PLACEMENT_H_

#include <cstdint>

#include "render/geometry/view_rect.h"

namespace webrtc {

enum ButtonCorner : uint32_t { kButtonTopRight = 0, kButtonBottomRight = 1 };

// False (and `rect` untouched) for an empty or inverted area, a window without a size or a
// position other than the two corners. The picture is clipped to the area's size.
bool PlaceButtonInArea(const ViewRect &area, uint32_t picture_width, uint32_t picture_height,
                       uint32_t view_width, uint32_t view_height, uint32_t position,
                       int32_t offset_x, int32_t offset_y, int32_t item_margin, ViewRect *rect);

} // namespace webrtc

#endif // RENDER_GEOMETRY_BUTTON_PLACEMENT_H_
