/*
 * Puts highlight frames, the theme's logo and the focus marker over the tiles, each as a render
 * stream that calls back into its overlay. Start registers the overlay and hands over a first
 * picture. When the stream is drawn, GetPlacement asks the observer for areas in view fractions
 * and turns them into placements, and the logo's GetImage scales the alpha while a fade runs.
 * Setters change fields under the overlay's own lock, and a new picture goes out through Send. The
 * derived destructors call Stop first, so the stream is gone before their fields are.
 */
#include "render/layout/overlay_renders.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "render/geometry/fit_to_aspect.h"
#include "render/layout/channel_render.h"
#include "render/layout/render_ids.h"

namespace webrtc {
namespace {

bool Proper(const ViewRect &r) { return IsProperRect(r); }

bool PictureSize(const RenderViewInfo &info, int32_t *rotation, uint32_t *width, uint32_t *height) {
  return OverlayPictureSize(info, 0, rotation, width, height);
}

// The settings carry no highlight colours: the frame under the pointer is a light veil, a
// detached tile's an amber one, the others none.
VideoFrame SolidPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  // The bytes lie in the order r, g, b, a, so alpha is the fourth byte of the pixel.
  VideoFrame frame(kVideoARGB);
  const uint8_t pixel[4] = {r, g, b, a};
  frame.CopyBuffer(4, pixel);
  frame.width = frame.height = 1;
  return frame;
}

} // namespace

// The strict tests reject empty and reversed rects, and also NaN edges, for which a comparison is
// false.
bool IsProperRect(const ViewRect &r) { return r.x1 > r.x0 && r.y1 > r.y0; }

// C++ keeps the dividend's sign in a remainder, hence the added 360: a view turn of 0 and an own
// turn of -90 give 270, and a quarter turn swaps width and height. The outputs are written even
// when the answer is false.
bool OverlayPictureSize(const RenderViewInfo &info, int32_t own_rotation, int32_t *rotation,
                        uint32_t *width, uint32_t *height) {
  *rotation = (((info.rotation + own_rotation) % 360) + 360) % 360;
  *width = info.picture_width;
  *height = info.picture_height;
  if (*rotation == 90 || *rotation == 270)
    std::swap(*width, *height);
  return *width && *height && info.view_width && info.view_height;
}

const voip2::Picture &ThemeLogo(const layout::WindowSettings &settings, int32_t theme) {
  // Out-of-range themes fall to the nearest group: -1 reads group 0, and a number past the end
  // reads the last one.
  const int32_t index =
      std::clamp<int32_t>(theme, 0, static_cast<int32_t>(layout::WindowSettings::kStateGroups) - 1);
  return settings.states[index].pictures[layout::WindowSettings::kGroupPictures - 1];
}

// The id is taken once per object, so a Stop followed by a Start registers the same id again.
OverlayStream::OverlayStream(VideoRenderModule *module, std::string stream_name)
    : module_(module), stream_name_(std::move(stream_name)), render_id_(NextRenderId()) {}

// A second Stop finds no stream and returns. The derived classes can't rely on this call, because
// by now their overrides and fields are gone.
OverlayStream::~OverlayStream() { Stop(); }

bool OverlayStream::Start() {
  // Start, Stop and Send hold changes_ from beginning to end, so a picture can't be sent to a
  // stream that another thread is deleting.
  std::lock_guard<std::mutex> changing(changes_);
  if (stream_)
    return true;
  VideoRenderCallback *stream = module_->AddRenderStream(render_id_, this, stream_name_);
  if (!stream)
    return false;
  {
    std::lock_guard<std::mutex> hold(stream_lock_);
    stream_ = stream;
  }
  VideoFrame first = FirstPicture();
  // An overlay without a picture still starts: the stream runs and waits for a later Send.
  if (first.length)
    stream->RenderFrame(first);
  return true;
}

void OverlayStream::Stop() {
  std::lock_guard<std::mutex> changing(changes_);
  {
    std::lock_guard<std::mutex> hold(stream_lock_);
    if (!stream_)
      return;
    stream_ = nullptr;
  }
  module_->DeleteRenderStream(render_id_);
}

void OverlayStream::Send(VideoFrame *picture) {
  std::lock_guard<std::mutex> changing(changes_);
  if (stream_)
    stream_->RenderFrame(*picture);
}

HighliteRender::HighliteRender(VideoRenderModule *module, const std::string &name,
                               const layout::WindowSettings *, HighliteRenderObserver *observer)
    : OverlayStream(module, name), name_(name), observer_(observer) {}

HighliteRender::~HighliteRender() { Stop(); }

VideoFrame HighliteRender::FirstPicture() {
  if (name_ == "@highlite_over")
    return SolidPixel(255, 255, 255, 48);
  if (name_ == "@highlite_detached")
    return SolidPixel(255, 176, 0, 96);
  // Other names get a fully transparent pixel, so their stream runs but shows nothing.
  return SolidPixel(0, 0, 0, 0);
}

void HighliteRender::GetPlacement(uint32_t, const RenderViewInfo &info,
                                  RenderPlacementList *entries) {
  int32_t rotation;
  uint32_t width, height;
  if (!PictureSize(info, &rotation, &width, &height))
    return;
  RenderAreaList areas;
  if (!observer_->GetHighliteAreas(name_, &areas, entries))
    return;
  // Width and height are already swapped for a quarter turn here, so the aspect is that of the
  // picture as drawn.
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  for (const RenderArea &area : areas) {
    if (!Proper(area.rect))
      continue;
    RenderPlacement entry;
    entry.rect = area.rect;
    entry.z = static_cast<uint32_t>(area.z);
    entry.extra = area.extra;
    entry.rotation = rotation;
    FitToAspect(&entry.rect, &entry.crop, info.view_width, info.view_height, aspect, 1);
    // An improper area is merely skipped above, but a rect or crop that the fitting leaves
    // improper ends the loop. Entries pushed before it stay in the list.
    if (!Proper(entry.rect) || !Proper(entry.crop))
      break;
    entry.draw = true;
    entries->push_back(entry);
  }
}

LogoRender::LogoRender(VideoRenderModule *module, const layout::WindowSettings *settings,
                       LogoRenderObserver *observer)
    : OverlayStream(module, "LogoRender"), settings_(settings), observer_(observer) {}

LogoRender::~LogoRender() { Stop(); }

VideoFrame LogoRender::FirstPicture() {
  int32_t theme;
  {
    // The theme is copied out so that the picture is converted with the lock free.
    std::lock_guard<std::mutex> hold(lock_);
    theme = theme_;
  }
  VideoFrame picture;
  PictureToFrame(ThemeLogo(*settings_, theme), &picture);
  return picture;
}

void LogoRender::SetEnabled(bool enabled) {
  std::lock_guard<std::mutex> hold(lock_);
  enabled_ = enabled;
}

void LogoRender::Refresh(int32_t theme) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    theme_ = theme;
  }
  // lock_ is released by now, because FirstPicture takes it itself and std::mutex can't be locked
  // twice by one thread.
  VideoFrame picture = FirstPicture();
  if (!picture.length)
    picture = SolidPixel(0, 0, 0, 0);
  Send(&picture);
}

void LogoRender::GetPlacement(uint32_t, const RenderViewInfo &info, RenderPlacementList *entries) {
  int32_t rotation;
  uint32_t width, height;
  if (!PictureSize(info, &rotation, &width, &height))
    return;
  RenderAreaList areas;
  ViewRect avoid;
  // The observer is asked before lock_ is taken. RenderWindow::GetLogoAreas takes the layout lock,
  // and SetLayoutParams calls SetEnabled while holding that lock, so the opposite order here could
  // deadlock.
  const bool result = observer_->GetLogoAreas("@highlite_over", &areas, &avoid);
  std::lock_guard<std::mutex> hold(lock_);
  if (areas.empty()) {
    fade_.Reset();
    return;
  }
  // The fade's answer, not the wanted state, decides whether the logo is drawn, which lets it stay
  // visible while it fades out.
  const bool draw = fade_.Update(result && enabled_);
  // The logo goes to the corner opposite the floating tile's cell; the settings give no
  // alignment of their own (left, top).
  uint32_t align = 0x1 | 0x8;
  const ViewRect &first = areas.front().rect;
  if (avoid.Width() > 0.001f && avoid.Height() > 0.001f && Proper(first)) {
    // The avoided rect's centre is expressed in fractions of the first area and sorted into
    // thirds. A centre at (0.2, 0.5) gives column 0 and row 1, so the logo goes right (0x4) and
    // top (0x8). Only column 0 and row 0 send it to the right and to the bottom.
    const float cx = (avoid.CentreX() - first.x0) / first.Width();
    const float cy = (avoid.CentreY() - first.y0) / first.Height();
    const int column = cx < 1.f / 3 ? 0 : cx < 2.f / 3 ? 1 : 2;
    const int row = cy < 1.f / 3 ? 0 : cy < 2.f / 3 ? 1 : 2;
    align = (column == 0 ? 0x4u : 0x1u) | (row == 0 ? 0x20u : 0x8u);
  }
  const float vw = static_cast<float>(info.view_width), vh = static_cast<float>(info.view_height);
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  for (const RenderArea &area : areas) {
    // Edges are rounded to whole pixels: 0.5 of a view 1001 wide is 500.5 and becomes 501. An area
    // that shrinks to nothing is skipped.
    const float left = std::floor(area.rect.x0 * vw + 0.5f),
                right = std::floor(area.rect.x1 * vw + 0.5f);
    const float top = std::floor(area.rect.y0 * vh + 0.5f),
                bottom = std::floor(area.rect.y1 * vh + 0.5f);
    if (!(right > left) || !(bottom > top))
      continue;
    // The logo keeps its own pixel size and is cut to the area when larger: 200 wide in an area of
    // 120 gives 120. FitToAspect then gets that rect together with the picture's aspect.
    const float w = std::min(static_cast<float>(width), right - left);
    const float h = std::min(static_cast<float>(height), bottom - top);
    // Bit 0x2 centres, 0x4 aligns right and anything else left; 0x10, 0x20 and the rest do the
    // same vertically.
    const float x0 = (align & 0x2)   ? left + (right - left - w) / 2
                     : (align & 0x4) ? right - w
                                     : left;
    const float y0 = (align & 0x10)   ? top + (bottom - top - h) / 2
                     : (align & 0x20) ? bottom - h
                                      : top;
    RenderPlacement entry;
    entry.rect = {x0 / vw, (x0 + w) / vw, y0 / vh, (y0 + h) / vh};
    entry.z = static_cast<uint32_t>(area.z);
    entry.rotation = rotation;
    FitToAspect(&entry.rect, &entry.crop, info.view_width, info.view_height, aspect, 1);
    if (!Proper(entry.rect) || !Proper(entry.crop))
      break;
    entry.draw = draw;
    entries->push_back(entry);
  }
}

bool LogoRender::GetImage(uint32_t, const VideoFrame &picture, VideoFrame *out, bool *changed) {
  std::lock_guard<std::mutex> hold(lock_);
  // Without a running fade the answer is false and no copy is made.
  if (!fade_.IsFading() || picture.video_type != kVideoARGB || !picture.length)
    return false;
  const uint32_t percent = fade_.AlphaPercent();
  if (out->CopyFrame(picture) != 0)
    return false;
  // Just the alpha bytes at 3, 7, 11 and so on are scaled: 200 at 50 percent becomes 100.
  for (uint32_t i = 3; i < out->length; i += 4)
    out->buffer[i] = static_cast<uint8_t>(out->buffer[i] * percent / 100);
  *changed = true;
  return true;
}

FocusRender::FocusRender(VideoRenderModule *module, const layout::WindowSettings *settings,
                         FocusRenderObserver *observer)
    : OverlayStream(module, "FocusRender"), settings_(settings), observer_(observer) {}

FocusRender::~FocusRender() { Stop(); }

VideoFrame FocusRender::FirstPicture() {
  VideoFrame picture;
  PictureToFrame(settings_->extra, &picture);
  return picture;
}

void FocusRender::Show(bool shown, float x, float y) {
  std::lock_guard<std::mutex> hold(lock_);
  shown_ = shown;
  point_ = {x, y};
  if (!shown)
    pulse_.Restart();
}

void FocusRender::GetPlacement(uint32_t, const RenderViewInfo &info, RenderPlacementList *entries) {
  // The lock stays held across GetFocusPoint, which takes the window's layout lock, so Show must
  // not be called by a thread that holds that lock.
  std::lock_guard<std::mutex> hold(lock_);
  if (!shown_ || !info.view_width || !info.view_height)
    return;
  int32_t z = 0;
  // The observer gets a copy to move into the view; point_ itself stays in camera coordinates for
  // the next draw.
  ViewPoint point = point_;
  if (!observer_->GetFocusPoint(&z, &point, entries))
    return;
  // The settings carry no pulse table: the marker keeps its size.
  const float scale = pulse_.Scale({});
  // Half the marker's size in view fractions: a picture 100 wide in a view 1000 wide gives 0.05 at
  // scale 1, so a point at 0.5 spans 0.45 to 0.55.
  const float hw = static_cast<float>(info.picture_width) / info.view_width * 0.5f * scale;
  const float hh = static_cast<float>(info.picture_height) / info.view_height * 0.5f * scale;
  RenderPlacement entry;
  entry.rect = {point.x - hw, point.x + hw, point.y - hh, point.y + hh};
  entry.z = static_cast<uint32_t>(z);
  entry.draw = Proper(entry.rect);
  entries->push_back(entry);
}

} // namespace webrtc
