// The solvers that place all tiled pictures of a window at once: each takes the area in pixels
// and the tiles in the window's order and gives one normalized rectangle per tile, in that order
// (the grid answers an empty list with one full rectangle). Pure functions; any thread.
#ifndef RENDER_GEOMETRY_TILE_LAYOUT_H_
#define RENDER_GEOMETRY_TILE_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/geometry/view_geometry.h"
#include "render/geometry/view_rect.h"

namespace webrtc {

// The packed and strip solvers lay out at most this many tiles; longer lists go to the grid.
constexpr size_t kMaxFixedLayoutTiles = 10;

// Rows of equal cells sized for `aspect` (0: the tiles' mean aspect), the short last row centred.
// With `reorder` and not `upright` the gaps are counted column by column and the rectangles after
// the first come in reverse order.
void TileLayoutColumns(uint32_t width, uint32_t height, const std::vector<ViewGeometry> &tiles,
                       float aspect, std::vector<ViewRect> *out, bool reorder, bool upright,
                       float gap_x, float gap_y);

// Fixed patterns up to five tiles, then full rows with the leftover tiles in one more column
// (landscape or square) or row (portrait).
void TileLayoutGrid(uint32_t width, uint32_t height, const std::vector<ViewGeometry> &tiles,
                    std::vector<ViewRect> *out);

// Rows of columns of stacked tiles at their own aspects, chosen to waste least area.
void TileLayoutPacked(uint32_t width, uint32_t height, const std::vector<ViewGeometry> &tiles,
                      std::vector<ViewRect> *out);

// One line of tiles of equal area along the bottom edge (the right edge when `vertical`), from
// the left (bottom) end when `from_start`, else from the right (top) end; `gap` in pixels
// between tiles, each tile's area at most `max_area` pixels².
void TileLayoutStrip(uint32_t width, uint32_t height, const std::vector<ViewGeometry> &tiles,
                     std::vector<ViewRect> *out, float max_area, float gap, bool from_start,
                     bool vertical);

} // namespace webrtc

#endif // RENDER_GEOMETRY_TILE_LAYOUT_H_
