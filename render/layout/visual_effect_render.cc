#include "render/layout/visual_effect_render.h"

#include <algorithm>

#include "base/tick_time.h"
#include "render/geometry/fit_to_aspect.h"
#include "render/geometry/ring_picture.h"

namespace webrtc {
namespace {

uint32_t Now() { return static_cast<uint32_t>(TickTime::MillisecondTimestamp()); }

} // namespace

VisualEffectRender::VisualEffectRender(VideoRenderModule *module, int32_t effect_index,
                                       const layout::WindowSettings *settings,
                                       VisualEffectRenderObserver *observer)
    : OverlayStream(module, "VisualEffectRender"),
      effect_index_(effect_index == 0 || effect_index == 1 ? effect_index : kNoEffect),
      settings_(settings), observer_(observer) {}

VisualEffectRender::~VisualEffectRender() { Stop(); }

const voip2::WindowSettings::Effect *VisualEffectRender::RecordLocked() const {
  if (effect_index_ == kNoEffect)
    return nullptr;
  const voip2::WindowSettings::Effect &record =
      settings_->record.themes[theme_].effects[effect_index_];
  const webrtc::RingParameters &rings = record.rings;
  if (!record.enabled || !rings.width || !rings.height || rings.width > kMaxPictureSide ||
      rings.height > kMaxPictureSide)
    return nullptr;
  return &record;
}

bool VisualEffectRender::Start() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!RecordLocked())
      return false;
    start_time_ = Now();
  }
  return OverlayStream::Start();
}

void VisualEffectRender::SetTheme(int32_t theme) {
  std::lock_guard<std::mutex> hold(lock_);
  theme_ = std::clamp<int32_t>(theme, 0, static_cast<int32_t>(layout::WindowSettings::kStateGroups) - 1);
}

void VisualEffectRender::SetRotation(int32_t kind) {
  std::lock_guard<std::mutex> hold(lock_);
  rotation_ = kind == 1 ? 270 : kind == 2 ? 90 : kind == 3 ? 180 : 0;
}

VideoFrame VisualEffectRender::FirstPicture() {
  std::lock_guard<std::mutex> hold(lock_);
  VideoFrame picture(kVideoARGB);
  const voip2::WindowSettings::Effect *record = RecordLocked();
  if (!record)
    return picture;
  const std::vector<uint8_t> clear(size_t{record->rings.width} * record->rings.height * 4, 0);
  if (picture.CopyBuffer(static_cast<uint32_t>(clear.size()), clear.data()) == 0) {
    picture.width = record->rings.width;
    picture.height = record->rings.height;
  }
  return picture;
}

void VisualEffectRender::GetPlacement(uint32_t, const RenderViewInfo &info,
                                      RenderPlacementList *entries) {
  int32_t rotation;
  uint32_t width, height;
  uint32_t marker_width, marker_height;
  int32_t x_offset, y_offset;
  {
    std::lock_guard<std::mutex> hold(lock_);
    const voip2::WindowSettings::Effect *record = RecordLocked();
    if (!record || !OverlayPictureSize(info, rotation_, &rotation, &width, &height))
      return;
    marker_width = record->marker_width;
    marker_height = record->marker_height;
    x_offset = record->x_offset;
    y_offset = record->y_offset;
  }
  if (!marker_width || !marker_height)
    return;
  RenderAreaList areas;
  if (!observer_->GetEffectAreas(effect_index_, &areas, info.view_height))
    return;
  const float vw = static_cast<float>(info.view_width), vh = static_cast<float>(info.view_height);
  const float w = static_cast<float>(marker_width) / vw, h = static_cast<float>(marker_height) / vh;
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  for (const RenderArea &area : areas) {
    // The avatar card centres the avatar in the tile, so the marker centres on the area.
    RenderPlacement entry;
    entry.rect.x0 = (area.rect.x0 + area.rect.x1 - w) / 2 + static_cast<float>(x_offset) / vw;
    entry.rect.x1 = entry.rect.x0 + w;
    entry.rect.y0 = (area.rect.y0 + area.rect.y1 - h) / 2 + static_cast<float>(y_offset) / vh;
    entry.rect.y1 = entry.rect.y0 + h;
    if (!IsProperRect(entry.rect))
      break;
    entry.z = static_cast<uint32_t>(area.z);
    entry.rotation = rotation;
    FitToAspect(&entry.rect, &entry.crop, info.view_width, info.view_height, aspect, 1);
    entry.draw = IsProperRect(entry.rect) && IsProperRect(entry.crop);
    entries->push_back(entry);
  }
}

bool VisualEffectRender::GetImage(uint32_t, const VideoFrame &, VideoFrame *out, bool *changed) {
  std::vector<uint8_t> rings;
  uint32_t width, height;
  {
    std::lock_guard<std::mutex> hold(lock_);
    const voip2::WindowSettings::Effect *record = RecordLocked();
    if (!record)
      return false;
    width = record->rings.width;
    height = record->rings.height;
    rings = RenderRingPicture(record->rings, static_cast<int32_t>(Now() - start_time_));
  }
  if (out->CopyBuffer(static_cast<uint32_t>(rings.size()), rings.data()) != 0)
    return false;
  out->width = width;
  out->height = height;
  out->video_type = kVideoARGB;
  *changed = true;
  return true;
}

} // namespace webrtc
