/*
 * Keeps where one picture sits in its window and which part of the frame it shows, as normalized
 * values that can change over time. Setters store a target and a start time; GetRect and GetZoom
 * interpolate from the clock when asked, so no timer runs. The size of a floating tile comes from
 * a limited pixel area and the aspect, its place from the margins and, in several setters, the
 * anchor. A setter that animates must start the move before it changes the target, since the start
 * is read from the old one. PictureCrop joins rectangle and zoom for mapping points.
 */
#include "render/geometry/view_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/tick_time.h"
#include "render/geometry/fit_to_aspect.h"

namespace webrtc {
namespace {

// The order matches the fields of ViewRect, not the argument order of SetMargins, which is left,
// top, right, bottom.
enum Margin { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3 };

uint32_t Now() { return static_cast<uint32_t>(TickTime::MillisecondTimestamp()); }

// Progress in [0, 1] of a change started at `start` lasting `duration`; the elapsed time is a
// signed 32-bit difference so that it stays right across the clock's wrap.
float Progress(uint32_t start, uint32_t duration) {
  if (duration == 0) {
    return 1;
  }
  const auto elapsed = static_cast<int32_t>(Now() - start);
  return std::clamp(static_cast<float>(elapsed) / static_cast<float>(duration), 0.0f, 1.0f);
}

float Lerp(float from, float to, float t) { return from + (to - from) * t; }

bool IsFloating(uint32_t mode) {
  return mode == ViewGeometry::kFloating || mode == ViewGeometry::kNativeSize;
}

void MoveHorizontally(ViewRect &rect, float dx) {
  rect.x0 += dx;
  rect.x1 += dx;
}

void MoveVertically(ViewRect &rect, float dy) {
  rect.y0 += dy;
  rect.y1 += dy;
}

// Resizes one dimension: a side near the middle keeps its centre, otherwise the edge nearer to
// the window's edge stays.
void ResizeKeepingSide(float &lo, float &hi, float size) {
  // Taken before an edge moves. For 0.6 to 0.9 and a new size of 0.2 the centre is 0.75, the upper
  // edge stays and the result is 0.7 to 0.9.
  const float centre = (lo + hi) * 0.5f;
  if (lo > 0.25f && hi < 0.75f) {
    lo = centre - size * 0.5f;
    hi = centre + size * 0.5f;
  } else if (centre >= 0.5f) {
    lo = hi - size;
  } else {
    hi = lo + size;
  }
}

// Keeps [lo, hi] within [range_lo, range_hi] widened by a third of its size on each side; one
// wider than that is centred on the range.
void KeepInside(float &lo, float &hi, float range_lo, float range_hi) {
  const float size = hi - lo;
  const float allowed_lo = range_lo - size / 3;
  const float allowed_hi = range_hi + size / 3;
  if (lo < allowed_lo) {
    const float shift = allowed_lo - lo;
    lo += shift;
    hi += shift;
  }
  if (hi > allowed_hi) {
    const float shift = hi - allowed_hi;
    lo -= shift;
    hi -= shift;
  }
  // Still too low after the shift down means that the size is more than three times the range.
  if (lo < allowed_lo) {
    const float centre = (range_lo + range_hi) * 0.5f;
    lo = centre - size * 0.5f;
    hi = centre + size * 0.5f;
  }
}

// The cell (0, 1 or 2) of `value` in [lo, hi] with side bands of `band` of the range.
uint32_t BandOf(float value, float lo, float hi, float band) {
  const float size = hi - lo;
  if (value < lo + size * band) {
    return 0;
  }
  return value < hi - size * band ? 1 : 2;
}

} // namespace

// Reading also ends a finished move: the call that reaches progress 1 clears moving_, and later
// calls return the target directly. A const call can therefore write state, so concurrent readers
// need a lock too.
ViewRect ViewGeometry::GetRect() const {
  if (!moving_) {
    return target_rect_;
  }
  const float t = Progress(move_start_, move_duration_);
  moving_ = t < 1;
  return ViewRect{
      Lerp(start_rect_.x0, target_rect_.x0, t), Lerp(start_rect_.x1, target_rect_.x1, t),
      Lerp(start_rect_.y0, target_rect_.y0, t), Lerp(start_rect_.y1, target_rect_.y1, t)};
}

void ViewGeometry::GetCurrent(ViewRect *rect, float *zoom) const {
  *rect = GetRect();
  if (zoom != nullptr) {
    *zoom = GetZoom();
  }
}

float ViewGeometry::GetZoom() const {
  if (zoom_ == kZoomNone) {
    return kZoomNone;
  }
  const float goal = zoom_ == kZoomAuto ? AutomaticZoom() : zoom_;
  if (!zoom_changing_) {
    return goal;
  }
  const float t = Progress(zoom_change_start_, zoom_change_duration_);
  zoom_changing_ = t < 1;
  return Lerp(zoom_start_, goal, t);
}

void ViewGeometry::GetFrameInfo(uint32_t *width, uint32_t *height, uint32_t *has_video) const {
  *width = frame_width_;
  *height = frame_height_;
  *has_video = has_video_;
}

// Call before target_rect_ changes. The start is what shows now, so a move begun in the middle of
// another continues without a jump.
void ViewGeometry::StartMove(uint32_t duration) {
  start_rect_ = GetRect();
  move_duration_ = duration;
  move_start_ = Now();
  moving_ = true;
}

// The caller passes in the zoom it read earlier, because zoom_ is about to be replaced. A duration
// of zero also stops a change still running.
void ViewGeometry::StartZoomChange(float from, uint32_t duration) {
  if (duration == 0) {
    zoom_changing_ = false;
    return;
  }
  zoom_start_ = from;
  zoom_change_duration_ = duration;
  zoom_change_start_ = Now();
  zoom_changing_ = true;
}

// The share of the frame left visible by the crop at zoom 1. Without a window size it cannot be
// computed, so the value saved by SetViewSize is used.
float ViewGeometry::AutomaticZoom() const {
  if (!HasViewSize()) {
    return zoom_saved_;
  }
  ViewRect rect = GetRect();
  ViewRect crop;
  FitToAspect(&rect, &crop, view_width_, view_height_, frame_aspect_, 1.0f);
  return crop.Width() * crop.Height();
}

// Without set limits, a window of 1280 x 720 allows 28800 to 110592 pixels. An area of exactly 0
// is taken as unknown and gives the middle, 69696.
float ViewGeometry::ClampArea(float area, uint32_t view_width, uint32_t view_height) const {
  const float window_area = static_cast<float>(view_width) * static_cast<float>(view_height);
  float lo = min_area_ != 0 ? static_cast<float>(min_area_) : window_area * 0.03125f;
  float hi = max_area_ != 0 ? static_cast<float>(max_area_) : window_area * 0.12f;
  if (lo > hi) {
    std::swap(lo, hi);
  }
  if (area == 0) {
    area = (lo + hi) * 0.5f;
  }
  return area > hi ? hi : std::max(area, lo);
}

ViewRect ViewGeometry::AllowedArea() const {
  // Signed 64-bit arithmetic holds an unsigned size minus a signed margin. With margins of 100 and
  // 50 in a width of 1000 the range is 0.1 to 0.95; margins larger than the window collapse it to
  // an empty range but cannot invert it.
  const int64_t width = view_width_;
  const int64_t height = view_height_;
  const int64_t x1 = std::max<int64_t>(width - margins_[kRight], 0);
  const int64_t x0 = std::min<int64_t>(margins_[kLeft], x1);
  const int64_t y1 = std::max<int64_t>(height - margins_[kBottom], 0);
  const int64_t y0 = std::min<int64_t>(margins_[kTop], y1);
  ViewRect area{static_cast<float>(x0), static_cast<float>(x1), static_cast<float>(y0),
                static_cast<float>(y1)};
  if (width != 0) {
    area.x0 /= static_cast<float>(width);
    area.x1 /= static_cast<float>(width);
  }
  if (height != 0) {
    area.y0 /= static_cast<float>(height);
    area.y1 /= static_cast<float>(height);
  }
  return area;
}

void ViewGeometry::Constrain(ViewRect &rect, float width, float height) const {
  ResizeKeepingSide(rect.x0, rect.x1, width);
  ResizeKeepingSide(rect.y0, rect.y1, height);
  const ViewRect area = AllowedArea();
  KeepInside(rect.x0, rect.x1, area.x0, area.x1);
  KeepInside(rect.y0, rect.y1, area.y0, area.y1);
}

void ViewGeometry::RefitByArea(ViewRect &rect, float aspect, uint32_t measure_w,
                               uint32_t measure_h) const {
  const float measured =
      rect.Width() * rect.Height() * static_cast<float>(measure_w) * static_cast<float>(measure_h);
  const float area = ClampArea(measured, view_width_, view_height_);
  Constrain(rect, std::sqrt(area * aspect) / static_cast<float>(view_width_),
            std::sqrt(area / aspect) / static_cast<float>(view_height_));
}

ViewRect ViewGeometry::RectOfAreaAround(const ViewRect &rect, float area, float aspect) const {
  const float half_w = std::sqrt(area * aspect) / static_cast<float>(view_width_) * 0.5f;
  const float half_h = std::sqrt(area / aspect) / static_cast<float>(view_height_) * 0.5f;
  const float cx = rect.CentreX();
  const float cy = rect.CentreY();
  return ViewRect{cx - half_w, cx + half_w, cy - half_h, cy + half_h};
}

// Anchors 0 to 8 number a 3 x 3 grid row by row from the top left. Cell 3 or 5 moves the tile only
// sideways, cell 4 not at all, and the bottom centre anchor also centres it horizontally. Only the
// target is moved, so a running move ends at the anchor.
void ViewGeometry::SnapToAnchor() {
  const ViewRect area = AllowedArea();
  ViewRect &rect = target_rect_;
  const bool left = anchor_ == 0 || anchor_ == 3 || anchor_ == 6;
  const bool right = anchor_ == 2 || anchor_ == 5 || anchor_ == 8;
  const bool top = anchor_ == 0 || anchor_ == 1 || anchor_ == 2;
  const bool bottom =
      anchor_ == 6 || anchor_ == 7 || anchor_ == 8 || anchor_ == kAnchorBottomCentre;
  if (left) {
    MoveHorizontally(rect, area.x0 - rect.x0);
  } else if (right) {
    MoveHorizontally(rect, area.x1 - rect.x1);
  } else if (anchor_ == kAnchorBottomCentre) {
    MoveHorizontally(rect, area.CentreX() - rect.CentreX());
  }
  if (top) {
    MoveVertically(rect, area.y0 - rect.y0);
  } else if (bottom) {
    MoveVertically(rect, area.y1 - rect.y1);
  }
}

void ViewGeometry::SetViewSize(uint32_t width, uint32_t height) {
  if (width == view_width_ && height == view_height_) {
    return;
  }
  const uint32_t old_width = view_width_;
  const uint32_t old_height = view_height_;
  // Must precede the new size, because the automatic zoom is computed from the old window.
  if (width == 0 || height == 0) {
    zoom_saved_ = GetZoom();
  }
  view_width_ = width;
  view_height_ = height;
  // A floating tile keeps its pixel area; a window without a size has nothing to refit into.
  if (IsFloating(mode_) && HasViewSize()) {
    // Both ends of a running move are refitted, or it would start from a size meant for the old
    // window. A measured area of 0, from a window that had no size, makes ClampArea choose the
    // middle.
    if (moving_) {
      RefitByArea(start_rect_, GetAspect(), old_width, old_height);
    }
    RefitByArea(target_rect_, GetAspect(), old_width, old_height);
    SnapToAnchor();
  }
}

void ViewGeometry::SetFrameSize(uint32_t width, uint32_t height, uint32_t has_video,
                                bool *changed) {
  bool taken = false;
  if (width != 0 && height != 0 &&
      (width != frame_width_ || height != frame_height_ || has_video != has_video_)) {
    taken = true;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const bool size_changed = width != frame_width_ || height != frame_height_;
    if (IsFloating(mode_) && HasViewSize() &&
        (aspect != frame_aspect_ || (mode_ == kNativeSize && size_changed))) {
      // Read before frame_aspect_ changes: the start of a running move keeps the old shape, and
      // the target gets the new one below.
      const float old_aspect = GetAspect();
      if (moving_) {
        RefitByArea(start_rect_, old_aspect, view_width_, view_height_);
      }
      if (mode_ == kNativeSize) {
        const float area = ClampArea(static_cast<float>(width) * static_cast<float>(height),
                                     view_width_, view_height_);
        target_rect_ = RectOfAreaAround(target_rect_, area, old_aspect);
      }
      frame_aspect_ = aspect;
      RefitByArea(target_rect_, GetAspect(), view_width_, view_height_);
      SnapToAnchor();
    }
    frame_aspect_ = aspect;
    frame_width_ = width;
    frame_height_ = height;
    has_video_ = has_video;
  }
  if (changed != nullptr) {
    *changed = taken;
  }
}

void ViewGeometry::SetRect(float x0, float y0, float x1, float y1, uint32_t duration) {
  placed_ = true;
  const ViewRect rect{x0, x1, y0, y1};
  if (duration != 0) {
    StartMove(duration);
    if (start_rect_ == rect) {
      moving_ = false;
    }
  } else {
    moving_ = false;
  }
  target_rect_ = rect;
  if (IsFloating(mode_) && HasViewSize()) {
    RefitByArea(target_rect_, GetAspect(), view_width_, view_height_);
  }
}

void ViewGeometry::SetMode(uint32_t mode, uint32_t duration) {
  if (mode == mode_) {
    return;
  }
  // Takes what shows now as the start and gives a running move its remaining time: 100 ms into a
  // move of 300 ms it starts again with 200. A nonzero duration then replaces that.
  start_rect_ = GetRect();
  if (moving_) {
    const auto remaining =
        static_cast<int32_t>(move_duration_) - static_cast<int32_t>(Now() - move_start_);
    if (remaining > 0) {
      move_start_ = Now();
      move_duration_ = static_cast<uint32_t>(remaining);
    } else {
      moving_ = false;
    }
  }
  if (duration != 0) {
    StartMove(duration);
  }
  if (IsFloating(mode) && HasViewSize()) {
    float area;
    if (mode == kNativeSize) {
      // Kept so that a later switch to kFloating can restore the size the tile had.
      remembered_area_ = target_rect_.Width() * target_rect_.Height() *
                         static_cast<float>(view_width_) * static_cast<float>(view_height_);
      area = static_cast<float>(frame_width_) * static_cast<float>(frame_height_);
    } else {
      area = remembered_area_;
    }
    area = ClampArea(area, view_width_, view_height_);
    target_rect_ = RectOfAreaAround(target_rect_, area, GetAspect());
    SnapToAnchor();
  }
  mode_ = mode;
}

void ViewGeometry::SetAnchor(uint32_t anchor, uint32_t duration) {
  if (anchor > kAnchorBottomCentre) {
    return;
  }
  anchor_ = anchor;
  if (HasViewSize()) {
    if (duration != 0) {
      StartMove(duration);
    }
    SnapToAnchor();
  }
}

void ViewGeometry::SetMargins(int32_t left, int32_t top, int32_t right, int32_t bottom,
                              uint32_t duration) {
  const bool sized = HasViewSize();
  if (sized && duration != 0) {
    StartMove(duration);
  }
  margins_[kLeft] = left;
  margins_[kRight] = right;
  margins_[kTop] = top;
  margins_[kBottom] = bottom;
  if (sized) {
    SnapToAnchor();
  }
}

void ViewGeometry::SetAspectOverride(float aspect) {
  if (aspect == 0) {
    aspect_overridden_ = false;
    return;
  }
  aspect_override_ = aspect;
  aspect_overridden_ = true;
}

void ViewGeometry::SetZoom(float value, uint32_t duration) {
  const float current = GetZoom();
  // Storing the current value turns an automatic zoom or a running change into a plain number. If
  // that number is negative, the request is ignored.
  zoom_ = current;
  if (current < 0) {
    return;
  }
  StartZoomChange(current, duration);
  // Negative requests become kZoomNone, and values of 1 or more other than kZoomAuto and kZoomFit
  // become kZoomFill.
  if (value < 0) {
    zoom_ = kZoomNone;
  } else if (value == kZoomAuto || value == kZoomFit || value < 1) {
    zoom_ = value;
  } else {
    zoom_ = kZoomFill;
  }
}

void ViewGeometry::CycleZoom(uint32_t duration) {
  const float current = GetZoom();
  zoom_ = current;
  if (current < 0) {
    return;
  }
  StartZoomChange(current, duration);
  // Fit goes to automatic, automatic to fill, fill to fit.
  const float half_automatic = AutomaticZoom() * 0.5f;
  // The limits lie halfway between 0 and the automatic zoom and halfway between it and 1. For 0.75
  // they are 0.375 and 0.875: 0.2 goes to automatic, 0.75 to fill and 1 to fit.
  if (half_automatic > current) {
    zoom_ = kZoomAuto;
  } else if (half_automatic + 0.5f > current) {
    zoom_ = kZoomFill;
  } else {
    zoom_ = kZoomFit;
  }
}

// A tiled picture changes its zoom by 0.1 a step, a floating one its sides by 5 percent a step,
// and native size ignores the wheel. Two steps up give 1.1 times the sides and 1.21 times the
// area, before limits.
void ViewGeometry::WheelZoom(int32_t steps, uint32_t duration) {
  if (!HasViewSize()) {
    return;
  }
  if (mode_ == kTiled) {
    const float current = GetZoom();
    zoom_ = current;
    if (current < 0) {
      return;
    }
    StartZoomChange(current, duration);
    zoom_ = std::min(std::max(current + static_cast<float>(steps) * 0.1f, 0.0f), 1.0f);
  } else if (mode_ == kFloating) {
    if (duration != 0) {
      StartMove(duration);
    }
    const float scale = std::max(1 + static_cast<float>(steps) * 0.05f, 0.0f);
    const float area =
        ClampArea(target_rect_.Width() * scale * (target_rect_.Height() * scale) *
                      static_cast<float>(view_width_) * static_cast<float>(view_height_),
                  view_width_, view_height_);
    const float aspect = GetAspect();
    Constrain(target_rect_, std::sqrt(area * aspect) / static_cast<float>(view_width_),
              std::sqrt(area / aspect) / static_cast<float>(view_height_));
  }
}

void ViewGeometry::SetFlags(uint8_t a, uint8_t b, uint8_t c) {
  flag_a_ = a;
  flag_c_ = b;
  flag_b_ = c;
}

void ViewGeometry::MoveBy(float dx, float dy) {
  if (!HasViewSize()) {
    return;
  }
  ViewRect &rect = target_rect_;
  if (moving_) {
    // The drag continues from what is on screen.
    const ViewRect shown = GetRect();
    MoveHorizontally(rect, shown.CentreX() - rect.CentreX());
    MoveVertically(rect, shown.CentreY() - rect.CentreY());
  }
  MoveHorizontally(rect, dx / static_cast<float>(view_width_));
  MoveVertically(rect, dy / static_cast<float>(view_height_));
  // Passing the tile's own size keeps it and only limits how far it hangs outside. The anchor is
  // left as it was.
  Constrain(rect, rect.Width(), rect.Height());
}

void ViewGeometry::ResizeByHandle(float x, float y, uint32_t handle) {
  if (mode_ == kNativeSize || !HasViewSize()) {
    return;
  }
  const float px = x / static_cast<float>(view_width_);
  const float py = y / static_cast<float>(view_height_);
  // Works on a copy, as the edges set here give only the area wanted; the shape comes from the
  // aspect below. A drag to 300 x 100 pixels at aspect 1 gives a square of about 173, if within
  // the limits.
  ViewRect rect = target_rect_;
  const bool moves_left = handle == 0 || handle == 3 || handle == 6;
  const bool moves_right = handle == 2 || handle == 5 || handle == 8;
  const bool moves_top = handle == 0 || handle == 1 || handle == 2;
  const bool moves_bottom = handle == 6 || handle == 7 || handle == 8;
  if (moves_left) {
    rect.x0 = px;
  } else if (moves_right) {
    rect.x1 = px;
  }
  if (moves_top) {
    rect.y0 = py;
  } else if (moves_bottom) {
    rect.y1 = py;
  }
  // The corner opposite the handle stays; handles 1 and 3 keep the bottom-right corner.
  const bool keeps_right = moves_left || handle == 1;
  const bool keeps_bottom = moves_top || handle == 3;
  const float area = ClampArea(rect.Width() * rect.Height() * static_cast<float>(view_width_) *
                                   static_cast<float>(view_height_),
                               view_width_, view_height_);
  const float aspect = GetAspect();
  const float width = std::sqrt(area * aspect) / static_cast<float>(view_width_);
  const float height = std::sqrt(area / aspect) / static_cast<float>(view_height_);
  if (keeps_right) {
    rect.x0 = rect.x1 - width;
  } else {
    rect.x1 = rect.x0 + width;
  }
  if (keeps_bottom) {
    rect.y0 = rect.y1 - height;
  } else {
    rect.y1 = rect.y0 + height;
  }
  Constrain(rect, width, height);
  target_rect_ = rect;
}

uint32_t ViewGeometry::SnapToNearestAnchor(uint32_t duration) {
  if (!HasViewSize()) {
    return anchor_;
  }
  if (duration != 0) {
    StartMove(duration);
  }
  const ViewRect area = AllowedArea();
  const float cx = target_rect_.CentreX();
  const float cy = target_rect_.CentreY();
  uint32_t cell =
      BandOf(cx, area.x0, area.x1, 1.0f / 3) + 3 * BandOf(cy, area.y0, area.y1, 1.0f / 3);
  // The middle cell is not a result here, so wider bands push the tile to a side: centre (0.4,
  // 0.5) in a full window gives 0 and 1, cell 3. What is still in the middle goes to the bottom
  // right.
  if (cell == 4) {
    cell =
        BandOf(cx, area.x0, area.x1, 0.44444445f) + 3 * BandOf(cy, area.y0, area.y1, 0.44444445f);
    if (cell == 4) {
      cell = kAnchorBottomRight;
    }
  }
  anchor_ = cell;
  SnapToAnchor();
  return anchor_;
}

void ViewGeometry::SwapZoom(ViewGeometry &other, uint32_t duration) {
  // Both are read before either is set. GetZoom resolves the automatic setting, so an automatic
  // zoom arrives at the other view as its current value.
  const float mine = GetZoom();
  const float theirs = other.GetZoom();
  SetZoom(theirs, duration);
  other.SetZoom(mine, duration);
}

void ViewGeometry::SwapAspectOverride(ViewGeometry &other) {
  std::swap(aspect_override_, other.aspect_override_);
  std::swap(aspect_overridden_, other.aspect_overridden_);
}

void ViewGeometry::SwapMargins(ViewGeometry &other, uint32_t duration) {
  // Copied first, because the first SetMargins call overwrites margins_ while the second still
  // needs the old values.
  const int32_t mine[4] = {margins_[0], margins_[1], margins_[2], margins_[3]};
  const int32_t *theirs = other.margins_;
  SetMargins(theirs[kLeft], theirs[kTop], theirs[kRight], theirs[kBottom], duration);
  other.SetMargins(mine[kLeft], mine[kTop], mine[kRight], mine[kBottom], duration);
}

void ViewGeometry::SwapMode(ViewGeometry &other, uint32_t duration) {
  const uint32_t mine = mode_;
  SetMode(other.mode_, duration);
  other.SetMode(mine, duration);
}

void ViewGeometry::SwapFlags(ViewGeometry &other) {
  std::swap(flag_a_, other.flag_a_);
  std::swap(flag_b_, other.flag_b_);
  std::swap(flag_c_, other.flag_c_);
}

void ViewGeometry::PictureCrop(ViewRect *rect, ViewRect *crop) const {
  *rect = GetRect();
  const float zoom = GetZoom();
  if (zoom == kZoomNone) {
    *crop = ViewRect{0, 1, 0, 1};
    return;
  }
  FitToAspect(rect, crop, view_width_, view_height_, frame_aspect_, zoom);
}

// Window pixels become a position within the shown picture and then within the crop. Pixel 375 of
// 1000, in a picture from 0.25 to 0.75, is a quarter of the way; a crop from 0.1 to 0.9 makes that
// 0.3. Points outside the picture are not clamped.
ViewPoint ViewGeometry::WindowPointToFrame(float x, float y) const {
  if (!HasViewSize()) {
    return ViewPoint{};
  }
  ViewRect rect, crop;
  PictureCrop(&rect, &crop);
  const float fx = (x / static_cast<float>(view_width_) - rect.x0) / rect.Width();
  const float fy = (y / static_cast<float>(view_height_) - rect.y0) / rect.Height();
  return ViewPoint{crop.x0 + crop.Width() * fx, crop.y0 + crop.Height() * fy};
}

// The inverse of WindowPointToFrame, except that the result is normalized to the window and not in
// pixels: 0.3 in that example gives 0.375.
ViewPoint ViewGeometry::FramePointToWindow(float u, float v) const {
  ViewRect rect, crop;
  PictureCrop(&rect, &crop);
  const float fx = (u - crop.x0) / crop.Width();
  const float fy = (v - crop.y0) / crop.Height();
  return ViewPoint{rect.x0 + rect.Width() * fx, rect.y0 + rect.Height() * fy};
}

} // namespace webrtc
