#include "render/layout/tile_set.h"

namespace webrtc {

const char TileSet::kPreview[] = "@preview";
const char TileSet::kBackground[] = "@background";

ViewGeometry *TileSet::Find(const std::string &name) {
  auto it = tiles_.find(name);
  return it == tiles_.end() ? nullptr : &it->second;
}

const ViewGeometry *TileSet::Find(const std::string &name) const {
  auto it = tiles_.find(name);
  return it == tiles_.end() ? nullptr : &it->second;
}

void TileSet::Add(const std::string &name, const ViewGeometry &geometry,
                  const std::string &last_holder) {
  const uint32_t n = static_cast<uint32_t>(tiles_.size());
  uint32_t slot = n;
  ViewGeometry *holder = Find(last_holder);
  if (n > 0 && holder && holder->GetSlot() == n - 1) {
    holder->SetSlot(n);
    slot = n - 1;
  }
  ViewGeometry &added = tiles_[name];
  added = geometry;
  added.SetSlot(slot);
}

void TileSet::Remove(const std::string &name) {
  const uint32_t removed_slot = tiles_.at(name).GetSlot();
  for (auto &tile : tiles_) {
    if (tile.second.GetSlot() > removed_slot)
      tile.second.SetSlot(tile.second.GetSlot() - 1);
  }
  tiles_.erase(name);
}

std::string TileSet::FindBySlot(uint32_t slot) const {
  for (const auto &tile : tiles_) {
    if (tile.second.GetSlot() == slot)
      return tile.first;
  }
  return std::string();
}

bool TileSet::SlotRect(const std::string &name, ViewRect *rect) const {
  const ViewGeometry *tile = Find(name);
  if (!tile || name == floating_name_ || tile->GetSlot() >= slots_.size())
    return false;
  *rect = slots_[tile->GetSlot()];
  return true;
}

bool TileSet::TileRect(const std::string &name, ViewRect *rect) const {
  const ViewGeometry *tile = Find(name);
  if (!tile)
    return false;
  float zoom;
  tile->GetCurrent(rect, &zoom);
  return true;
}

uint32_t TileSet::TileSlot(const std::string &name) const {
  const ViewGeometry *tile = Find(name);
  return tile ? tile->GetSlot() : UINT32_MAX;
}

bool TileSet::Contains(const ViewRect &r, int32_t x, int32_t y) const {
  const float w = static_cast<float>(view_width_), h = static_cast<float>(view_height_);
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  return fx >= w * r.x0 && fx < w * r.x1 && fy >= h * r.y0 && fy < h * r.y1;
}

std::string TileSet::TileAt(int32_t x, int32_t y) const {
  std::string best;
  uint32_t best_depth = UINT32_MAX;
  for (const auto &tile : tiles_) {
    if (tile.first == drag_name_)
      continue;
    ViewRect r;
    float zoom;
    tile.second.GetCurrent(&r, &zoom);
    if (!Contains(r, x, y))
      continue;
    const uint32_t depth = Depth(tile.first);
    if (depth < best_depth) {
      best_depth = depth;
      best = tile.first;
    }
  }
  return best;
}

uint32_t TileSet::Depth(const std::string &name) const {
  if (name == kBackground)
    return 206;
  if (name == "@highlite_over" || name == "@focus_point_over")
    return 60;
  const ViewGeometry *tile = Find(name);
  if (name == kPreview && tile && tile->IsAnimating())
    return 84;
  if (name == kPreview && fill_preview_)
    return 180;
  if (!floating_name_.empty() && name == floating_name_)
    return 108;
  if (!drag_name_.empty() && name == drag_name_)
    return 132;
  if (tile && tile->GetSlot() != 0)
    return 156;
  return 182;
}

void TileSet::PlaceInSlots(uint32_t duration, bool include_dragged) {
  for (auto &tile : tiles_) {
    if ((fill_preview_ && tile.first == kPreview) || tile.first == floating_name_ ||
        (!include_dragged && tile.first == drag_name_))
      continue;
    const uint32_t slot = tile.second.GetSlot();
    if (slot >= slots_.size())
      continue;
    const ViewRect &r = slots_[slot];
    if (!tile.second.IsPlaced())
      tile.second.SetRect(r.CentreX(), r.CentreY(), r.CentreX(), r.CentreY(), 0);
    tile.second.SetRect(r.x0, r.y0, r.x1, r.y1, duration);
  }
}

void TileSet::SetViewSize(uint32_t width, uint32_t height) {
  view_width_ = width;
  view_height_ = height;
}

void TileSet::SetPointer(int32_t x, int32_t y) {
  pointer_x_ = x;
  pointer_y_ = y;
}

} // namespace webrtc
