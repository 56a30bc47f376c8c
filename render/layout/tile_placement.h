// The placement questions a call window answers its renders while the module composes, on the
// draw thread: where a tile, the hovered tile's button, the highlights, the logo, the effect's
// rings and the focus point go, and how deep. It reads the window's tile set, so the window holds
// its layout lock around every question; the tiles' drawn states arrive on the draw thread and
// leave with their tile on the engine thread, under a lock of their own.
#ifndef RENDER_LAYOUT_TILE_PLACEMENT_H_
#define RENDER_LAYOUT_TILE_PLACEMENT_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "render/geometry/view_rect.h"
#include "render/layout/layout_manager.h"
#include "render/layout/tile_set.h"
#include "render/module/render_item_interfaces.h"

namespace webrtc {

class TilePlacement {
public:
  // Both outlive the placement.
  TilePlacement(const TileSet &tiles, const layout::WindowSettings &settings);

  // The background and the tiles; false without a view, for no tile or an empty rectangle.
  bool Channel(const std::string &name, ChannelPlacement *info, bool *floating, float *zoom) const;
  // The hovered tile for the button set that matches whether the pointer is on the button.
  bool ButtonAreas(int32_t state, uint32_t picture_width, uint32_t picture_height,
                   uint32_t position, int32_t offset_x, int32_t offset_y,
                   RenderAreaList *areas) const;
  // The dimmed tiles but the self-view (every tile with a drawn state for effect 1).
  bool EffectAreas(int32_t effect_index, RenderAreaList *areas) const;
  bool HighliteAreas(const std::string &name, RenderAreaList *areas) const;
  // `avoid` is the floating self-view's rectangle while it shows video.
  bool LogoAreas(const std::string &name, bool preview_floats, RenderAreaList *areas,
                 ViewRect *avoid) const;
  // `point` comes in the self-view's picture coordinates and goes back in the window's.
  bool FocusPoint(int32_t *z, ViewPoint *point) const;

  void SetDrawn(const std::string &name, const ChannelDrawn &drawn);
  void ForgetDrawn(const std::string &name);

private:
  const TileSet &tiles_;
  const layout::WindowSettings &settings_;
  mutable std::mutex drawn_lock_;
  std::map<std::string, ChannelDrawn> drawn_; // guarded by drawn_lock_
};

} // namespace webrtc

#endif // RENDER_LAYOUT_TILE_PLACEMENT_H_
