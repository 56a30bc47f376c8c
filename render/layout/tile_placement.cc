/*
 * Turns tile geometry into rectangles in window fractions, 0 to 1 across and down, each with an
 * integer depth. Questions about tiles need a view and otherwise answer false; the geometry is
 * read afresh from the tile set on each call, so a changed layout shows in the next answer. The
 * only state kept here is the map of drawn states, which SetDrawn and ForgetDrawn maintain and
 * EffectAreas reads. EffectAreas empties the caller's list first, while the button, highlight and
 * logo questions append to it.
 */
#include "render/layout/tile_placement.h"

#include "render/geometry/button_placement.h"

namespace webrtc {
namespace {

// The settings have no tile-flag switch.
constexpr bool kTileFlag = false;

} // namespace

TilePlacement::TilePlacement(const TileSet &tiles, const layout::WindowSettings &settings)
    : tiles_(tiles), settings_(settings) {}

bool TilePlacement::Channel(const std::string &name, ChannelPlacement *info, bool *floating,
                            float *zoom) const {
  if (!tiles_.has_view())
    return false;
  // The background is answered before the lookup, so it needs no tile. Only the rectangle and
  // depth of `info` are set; its other fields keep the caller's values.
  if (name == TileSet::kBackground) {
    info->rect = {0, 1, 0, 1};
    info->base_z = 206;
    *zoom = ViewGeometry::kZoomNone;
    *floating = false;
    return true;
  }
  const ViewGeometry *geometry = tiles_.Find(name);
  if (!geometry)
    return false;
  info->base_z = static_cast<int32_t>(tiles_.Depth(name));
  info->items_allowed = !(name == TileSet::kPreview && tiles_.fill_preview());
  geometry->GetCurrent(&info->rect, zoom);
  info->hidden = geometry->IsOptionActive();
  info->extra = static_cast<int32_t>(geometry->GetStyleValue());
  info->avatar0_allowed = geometry->GetFlagA() != 0;
  info->avatar5_allowed = geometry->GetFlagC() != 0;
  info->avatar4_allowed = geometry->GetFlagB() != 0;
  *floating = geometry->GetMode() != ViewGeometry::kTiled;
  const ViewRect &r = info->rect;
  // The outputs are already filled when an empty rectangle gives false, so the result has to be
  // checked before they are used.
  return r.x1 > r.x0 && r.y1 > r.y0;
}

bool TilePlacement::ButtonAreas(int32_t state, uint32_t picture_width, uint32_t picture_height,
                                uint32_t position, int32_t offset_x, int32_t offset_y,
                                RenderAreaList *areas) const {
  const std::string &hovered_name = tiles_.hover_name();
  if (!tiles_.has_view() || !picture_width || !picture_height || tiles_.peer_count() <= 1 ||
      hovered_name == TileSet::kPreview)
    return false;
  const ViewGeometry *hovered = tiles_.Find(hovered_name);
  if (!hovered)
    return false;
  const uint32_t view_width = tiles_.view_width(), view_height = tiles_.view_height();
  RenderArea area;
  float zoom;
  hovered->GetCurrent(&area.rect, &zoom);
  ViewRect button;
  if (!PlaceButtonInArea(area.rect, picture_width, picture_height, view_width, view_height,
                         position, offset_x, offset_y, 0, &button))
    return false;
  // Pointer pixels become window fractions to match the button rectangle: 480 in a view 1920 wide
  // gives 0.25.
  const float x = static_cast<float>(tiles_.pointer_x()) / view_width;
  const float y = static_cast<float>(tiles_.pointer_y()) / view_height;
  const bool inside = x >= button.x0 && x < button.x1 && y >= button.y0 && y < button.y1;
  // State 1 gets the tile while the pointer is on the button, any other state while it is off. The
  // set that doesn't match gets no area, yet the call still returns true.
  if ((state == 1) == inside) {
    area.z = static_cast<int32_t>(tiles_.Depth(hovered_name));
    area.flag = kTileFlag;
    areas->push_back(area);
  }
  return true;
}

bool TilePlacement::EffectAreas(int32_t effect_index, RenderAreaList *areas) const {
  if (!tiles_.has_view())
    return false;
  areas->clear();
  // The inset is in pixels and is scaled per axis, so the border stays equally thick in a view
  // that isn't square: 8 pixels are 0.005 of 1600 but 0.01 of 800.
  const float inset_x = static_cast<float>(settings_.record.effect_inset) / tiles_.view_width();
  const float inset_y = static_cast<float>(settings_.record.effect_inset) / tiles_.view_height();
  // Held for the whole loop because `drawn` points into the map, where ForgetDrawn could erase the
  // entry. The window's layout lock is already held here, so code holding this lock must not go on
  // to take that one.
  std::lock_guard<std::mutex> hold(drawn_lock_);
  for (const auto &tile : tiles_) {
    auto drawn = drawn_.find(tile.first);
    if (tile.first == TileSet::kPreview || drawn == drawn_.end() ||
        (effect_index == 0 && !drawn->second.dimmed))
      continue;
    RenderArea area;
    float zoom;
    tile.second.GetCurrent(&area.rect, &zoom);
    if (drawn->second.inset)
      area.rect = {area.rect.x0 + inset_x, area.rect.x1 - inset_x, area.rect.y0 + inset_y,
                   area.rect.y1 - inset_y};
    // Offset 8 lies between the tile's own depth and the 10 that HighliteAreas adds.
    area.z = static_cast<int32_t>(tiles_.Depth(tile.first) + 8);
    area.flag = kTileFlag;
    areas->push_back(area);
  }
  return true;
}

bool TilePlacement::HighliteAreas(const std::string &name, RenderAreaList *areas) const {
  if (!tiles_.has_view() || tiles_.fill_preview())
    return false;
  // With at most one peer the over and normal highlights match nothing; with more, each tile falls
  // into exactly one of the two. The detached highlight doesn't depend on the count.
  const bool multi_tile = tiles_.peer_count() > 1;
  for (const auto &tile : tiles_) {
    bool match;
    if (name == "@highlite_detached")
      match = tile.second.IsOptionActive();
    else if (name == "@highlite_over")
      match = multi_tile && tile.first == tiles_.hover_name();
    else if (name == "@highlite_normal")
      match = multi_tile && tile.first != tiles_.hover_name();
    else
      match = false;
    if (!match)
      continue;
    RenderArea area;
    float zoom;
    tile.second.GetCurrent(&area.rect, &zoom);
    area.z = static_cast<int32_t>(tiles_.Depth(tile.first) + 10);
    area.extra = static_cast<int32_t>(tile.second.GetStyleValue());
    area.flag = tile.first == TileSet::kPreview && tiles_.floating_name() == TileSet::kPreview
                    ? 0
                    : kTileFlag;
    areas->push_back(area);
  }
  return true;
}

bool TilePlacement::LogoAreas(const std::string &name, bool preview_floats, RenderAreaList *areas,
                              ViewRect *avoid) const {
  *avoid = ViewRect();
  if (!tiles_.has_view())
    return false;
  const std::string &floating_name = tiles_.floating_name();
  const ViewGeometry *floating = tiles_.Find(floating_name);
  if (!tiles_.fill_preview() && preview_floats && floating && floating->HasVideo()) {
    float zoom;
    floating->GetCurrent(avoid, &zoom);
  }
  RenderArea area;
  area.rect = {0, 1, 0, 1};
  area.z = static_cast<int32_t>(tiles_.Depth(name));
  areas->push_back(area);
  // The full-window area has been appended even when this is false, as it is while the floating
  // tile is being dragged.
  return !tiles_.fill_preview() && (floating_name.empty() || tiles_.drag_name() != floating_name);
}

// On false, `z` and `point` are left untouched.
bool TilePlacement::FocusPoint(int32_t *z, ViewPoint *point) const {
  const ViewGeometry *preview = tiles_.Find(TileSet::kPreview);
  if (!tiles_.has_view() || !settings_.record.self_view_only || !preview)
    return false;
  *point = preview->FramePointToWindow(point->x, point->y);
  *z = static_cast<int32_t>(tiles_.Depth("@focus_point_over"));
  return true;
}

// Replaces any earlier state of the same name.
void TilePlacement::SetDrawn(const std::string &name, const ChannelDrawn &drawn) {
  std::lock_guard<std::mutex> hold(drawn_lock_);
  drawn_[name] = drawn;
}

// An unknown name is harmless. Afterwards EffectAreas skips the tile until SetDrawn is called for
// it again.
void TilePlacement::ForgetDrawn(const std::string &name) {
  std::lock_guard<std::mutex> hold(drawn_lock_);
  drawn_.erase(name);
}

} // namespace webrtc
