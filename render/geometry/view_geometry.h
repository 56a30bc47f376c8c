// The geometry of one picture a call window shows: its tile's rectangle animated towards its
// target, the picture's size and aspect, the animated fit value, and for a floating tile its
// area limits, margins and anchor. A plain value; its owner serialises the calls. Animations
// advance when they are read, on the low 32 bits of the millisecond tick.
#ifndef RENDER_GEOMETRY_VIEW_GEOMETRY_H_
#define RENDER_GEOMETRY_VIEW_GEOMETRY_H_

#include <cstdint>

#include "render/geometry/view_rect.h"

namespace webrtc {

class ViewGeometry {
public:
  enum Mode : uint32_t { kTiled = 0, kFloating = 1, kNativeSize = 2 };
  // Anchors number a 3 x 3 grid row by row (0 top-left ... 8 bottom-right); 10 is bottom,
  // centred horizontally. Resize handles use the same numbering.
  static constexpr uint32_t kAnchorBottomRight = 8;
  static constexpr uint32_t kAnchorBottomCentre = 10;
  // Fit values: none, fit, fill and automatic; values between 0 and 1 mix fit and fill.
  static constexpr float kZoomNone = -1;
  static constexpr float kZoomFit = 0;
  static constexpr float kZoomFill = 1;
  static constexpr float kZoomAuto = 2;

  ViewGeometry() = default;

  void SetViewSize(uint32_t width, uint32_t height);
  void SetFrameSize(uint32_t width, uint32_t height, uint32_t has_video, bool *changed);
  // Note the argument order.
  void SetRect(float x0, float y0, float x1, float y1, uint32_t duration);
  void SetMode(uint32_t mode, uint32_t duration);
  void SetAnchor(uint32_t anchor, uint32_t duration);
  void SetMargins(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t duration);
  void SetMinArea(uint32_t area) { min_area_ = area; }
  void SetMaxArea(uint32_t area) { max_area_ = area; }
  // 0 clears the override.
  void SetAspectOverride(float aspect);
  void SetZoom(float value, uint32_t duration);
  void CycleZoom(uint32_t duration);
  void WheelZoom(int32_t steps, uint32_t duration);
  void SetSlot(uint32_t slot) { slot_ = slot; }
  void SetStyleValue(uint32_t value) { style_value_ = value; }
  void SetOption(bool option) { option_ = option; }
  // Stores flag A = a, flag C = b, flag B = c.
  void SetFlags(uint8_t a, uint8_t b, uint8_t c);

  void MoveBy(float dx, float dy);
  void ResizeByHandle(float x, float y, uint32_t handle);
  uint32_t SnapToNearestAnchor(uint32_t duration);

  void SwapZoom(ViewGeometry &other, uint32_t duration);
  void SwapAspectOverride(ViewGeometry &other);
  void SwapMargins(ViewGeometry &other, uint32_t duration);
  void SwapMode(ViewGeometry &other, uint32_t duration);
  void SwapFlags(ViewGeometry &other);
  void CopyAnchor(const ViewGeometry &other) { anchor_ = other.anchor_; }

  // The rectangle shown now; ends the move once it is complete.
  ViewRect GetRect() const;
  void GetCurrent(ViewRect *rect, float *zoom) const;
  // The fit value shown now; ends the fit change once it is complete.
  float GetZoom() const;
  float GetAspect() const { return aspect_overridden_ ? aspect_override_ : frame_aspect_; }
  void GetFrameInfo(uint32_t *width, uint32_t *height, uint32_t *has_video) const;
  bool IsAnimating() const { return moving_; }
  bool HasVideo() const { return has_video_ == 1; }
  bool IsResizable() const { return mode_ != kNativeSize; }
  bool IsOptionActive() const { return option_ && !zoom_changing_ && has_video_ == 1; }
  bool IsPlaced() const { return placed_; }
  uint32_t GetMode() const { return mode_; }
  uint32_t GetAnchor() const { return anchor_; }
  ViewRect GetTargetRect() const { return target_rect_; }
  uint32_t GetSlot() const { return slot_; }
  uint32_t GetStyleValue() const { return style_value_; }
  uint8_t GetFlagA() const { return flag_a_; }
  uint8_t GetFlagB() const { return flag_b_; }
  uint8_t GetFlagC() const { return flag_c_; }

  // Window pixels to picture coordinates and picture coordinates to normalized window ones.
  ViewPoint WindowPointToFrame(float x, float y) const;
  ViewPoint FramePointToWindow(float u, float v) const;

private:
  bool HasViewSize() const { return view_width_ != 0 && view_height_ != 0; }
  void StartMove(uint32_t duration);
  void StartZoomChange(float from, uint32_t duration);
  float AutomaticZoom() const;
  float ClampArea(float area, uint32_t view_width, uint32_t view_height) const;
  ViewRect AllowedArea() const;
  void Constrain(ViewRect &rect, float width, float height) const;
  // Resizes `rect` to its clamped pixel area (measured in a measure_w x measure_h window) at
  // `aspect`, in the current window size, then constrains it.
  void RefitByArea(ViewRect &rect, float aspect, uint32_t measure_w, uint32_t measure_h) const;
  ViewRect RectOfAreaAround(const ViewRect &rect, float area, float aspect) const;
  void SnapToAnchor();
  void PictureCrop(ViewRect *rect, ViewRect *crop) const;

  bool placed_ = false;
  ViewRect start_rect_;
  ViewRect target_rect_;
  uint32_t move_start_ = 0;
  uint32_t move_duration_ = 0;
  mutable bool moving_ = false;
  uint32_t view_width_ = 0;
  uint32_t view_height_ = 0;
  uint32_t frame_width_ = 0;
  uint32_t frame_height_ = 0;
  float frame_aspect_ = 1.0f;
  float aspect_override_ = 1.0f;
  bool aspect_overridden_ = false;
  uint32_t has_video_ = 0;
  float remembered_area_ = 0;
  uint32_t min_area_ = 0;
  uint32_t max_area_ = 0;
  // Left, right, top, bottom.
  int32_t margins_[4] = {0, 0, 0, 0};
  uint32_t mode_ = kTiled;
  uint32_t anchor_ = kAnchorBottomRight;
  float zoom_start_ = 1.0f;
  float zoom_ = 1.0f;
  float zoom_saved_ = 1.0f;
  uint32_t zoom_change_start_ = 0;
  uint32_t zoom_change_duration_ = 0;
  mutable bool zoom_changing_ = false;
  uint32_t slot_ = 0;
  uint32_t style_value_ = 0;
  bool option_ = false;
  uint8_t flag_a_ = 0;
  uint8_t flag_b_ = 0;
  uint8_t flag_c_ = 0;
};

} // namespace webrtc

#endif // RENDER_GEOMETRY_VIEW_GEOMETRY_H_
