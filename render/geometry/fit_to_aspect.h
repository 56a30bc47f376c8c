// The one rule that places a picture of a given aspect in a rectangle of a view: fit (whole
// picture, bars), fill (rectangle covered, picture cropped) or a linear mix. Pure; any thread.
#ifndef RENDER_GEOMETRY_FIT_TO_ASPECT_H_
#define RENDER_GEOMETRY_FIT_TO_ASPECT_H_

#include <cstdint>

#include "render/geometry/view_rect.h"

namespace webrtc {

// `rect` (normalized to a view of view_width x view_height pixels) is shrunk about its centre to
// the part the picture covers; `crop` receives the visible part of the picture, centred. `mix` 0
// fits, 1 fills. Quotients 0 / 0 keep the full picture and the rectangle's own extent.
void FitToAspect(ViewRect *rect, ViewRect *crop, uint32_t view_width, uint32_t view_height,
                 float aspect, float mix);

} // namespace webrtc

#endif // RENDER_GEOMETRY_FIT_TO_ASPECT_H_
