// The vertices a GL stream draws one entry with: the plain quad or the rounded strip (44 points)
// in clip coordinates, and their texture coordinates, by rotation, crop and mirroring. Pure
// arithmetic, any thread.
#ifndef RENDER_GL_GL_GEOMETRY_H_
#define RENDER_GL_GL_GEOMETRY_H_

#include <cstdint>
#include <vector>

#include "render/module/render_item_interfaces.h"

namespace webrtc {

struct GlPoint {
  float x = 0;
  float y = 0;
};

struct GlStrip {
  std::vector<GlPoint> positions;
  std::vector<GlPoint> texture_coordinates;
};

// Appends the 44 points of a rectangle with elliptic corners of radii rx, ry, as one triangle
// strip, turned by `rotation` (0, 90, 180, 270) and mirrored left to right when asked.
void RoundedStrip(float left, float right, float top, float bottom, float rx, float ry,
                  int32_t rotation, bool mirror, std::vector<GlPoint> *out);

// The strip for one entry: `scale_x`, `scale_y` are the picture's share of its texture; empty
// for a rotation other than 0, 90, 180 or 270. `entry.extra` is the corner radius in pixels.
GlStrip EntryStrip(const RenderPlacement &entry, bool mirror, float scale_x, float scale_y,
                   float view_width, float view_height);

} // namespace webrtc

#endif // RENDER_GL_GL_GEOMETRY_H_
