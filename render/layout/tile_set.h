// The named tiles of one call window: a geometry per tile, the slots of the last layout, the
// view's size, and which tile floats, which one is dragged and which one is under the pointer,
// with the depth rule over them. Plain state: the window holds its layout lock around every use.
#ifndef RENDER_LAYOUT_TILE_SET_H_
#define RENDER_LAYOUT_TILE_SET_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "render/geometry/view_geometry.h"
#include "render/geometry/view_rect.h"

namespace webrtc {

class TileSet {
public:
  using Tiles = std::map<std::string, ViewGeometry>;

  static const char kPreview[];
  static const char kBackground[];

  // Null for a name that is no tile.
  ViewGeometry *Find(const std::string &name);
  const ViewGeometry *Find(const std::string &name) const;
  // The tile must exist.
  ViewGeometry &At(const std::string &name) { return tiles_.at(name); }
  bool Has(const std::string &name) const { return tiles_.count(name) != 0; }
  size_t size() const { return tiles_.size(); }
  bool empty() const { return tiles_.empty(); }
  Tiles::iterator begin() { return tiles_.begin(); }
  Tiles::iterator end() { return tiles_.end(); }
  Tiles::const_iterator begin() const { return tiles_.begin(); }
  Tiles::const_iterator end() const { return tiles_.end(); }
  // The tiles but the self-view.
  size_t peer_count() const { return tiles_.size() - tiles_.count(kPreview); }

  // The new tile takes the next slot; if `last_holder` holds the last slot, it keeps the last
  // one and the new tile takes its place.
  void Add(const std::string &name, const ViewGeometry &geometry, const std::string &last_holder);
  // The tiles of later slots move up by one.
  void Remove(const std::string &name);

  // "" when no tile has the slot.
  std::string FindBySlot(uint32_t slot) const;
  // The slot's rectangle in the last layout; false for the floating tile or one without a slot.
  bool SlotRect(const std::string &name, ViewRect *rect) const;
  // A tile's current rectangle; false for no tile.
  bool TileRect(const std::string &name, ViewRect *rect) const;
  // UINT32_MAX for no tile.
  uint32_t TileSlot(const std::string &name) const;
  // The shallowest tile but the dragged one under a point of the view in pixels; "" none.
  std::string TileAt(int32_t x, int32_t y) const;
  bool Contains(const ViewRect &rect, int32_t x, int32_t y) const;
  // The draw depth of a tile or of one of the window's own renders (smaller is nearer).
  uint32_t Depth(const std::string &name) const;

  const std::vector<ViewRect> &slots() const { return slots_; }
  void set_slots(std::vector<ViewRect> slots) { slots_ = std::move(slots); }
  // Moves every tiled tile towards its slot's rectangle, the dragged one only with
  // `include_dragged`; a tile placed for the first time grows from its slot's centre.
  void PlaceInSlots(uint32_t duration, bool include_dragged);

  uint32_t view_width() const { return view_width_; }
  uint32_t view_height() const { return view_height_; }
  bool has_view() const { return view_width_ != 0 && view_height_ != 0; }
  void SetViewSize(uint32_t width, uint32_t height);

  // "" when none.
  const std::string &floating_name() const { return floating_name_; }
  void set_floating_name(const std::string &name) { floating_name_ = name; }
  const std::string &drag_name() const { return drag_name_; }
  void set_drag_name(const std::string &name) { drag_name_ = name; }
  // The tile under the pointer ("" none) and the pointer in view pixels (-1 outside).
  const std::string &hover_name() const { return hover_name_; }
  void set_hover_name(const std::string &name) { hover_name_ = name; }
  int32_t pointer_x() const { return pointer_x_; }
  int32_t pointer_y() const { return pointer_y_; }
  void SetPointer(int32_t x, int32_t y);
  // The self-view fills the window (preview mode with a window setting that asks for it).
  bool fill_preview() const { return fill_preview_; }
  void set_fill_preview(bool on) { fill_preview_ = on; }

private:
  Tiles tiles_;
  std::vector<ViewRect> slots_;
  uint32_t view_width_ = 0, view_height_ = 0;
  std::string floating_name_, drag_name_, hover_name_;
  int32_t pointer_x_ = -1, pointer_y_ = -1;
  bool fill_preview_ = false;
};

} // namespace webrtc

#endif // RENDER_LAYOUT_TILE_SET_H_
