// One call window: everything one page view shows. It keeps the renders of the named tiles of
// the view (peers, the self-view "@preview" and the window's "@background") and its overlays,
// lays the tiles of its tile set out whenever something changes, leaves its channels' placement
// questions to its tile placement while the render module composes, and turns the view's pointer
// and gesture events into moves, swaps, scales and reports to its observer.
//
// The layout manager's operations hold the API lock; the layout lock guards the tile set, the
// layout and the pointer state and is held by every placement question. Observer calls that a
// layout change causes are made after the layout lock is released, in their order.
#ifndef RENDER_LAYOUT_RENDER_WINDOW_H_
#define RENDER_LAYOUT_RENDER_WINDOW_H_

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "render/geometry/view_geometry.h"
#include "render/layout/call_window.h"
#include "render/layout/channel_render.h"
#include "render/layout/layout_manager.h"
#include "render/layout/mouse_event_handler.h"
#include "render/layout/render_factory.h"
#include "render/layout/tile_placement.h"
#include "render/layout/tile_set.h"
#include "render/module/render_item_interfaces.h"
#include "render/pipeline/render_window_observer.h"

namespace webrtc {

class RenderWindow : public MouseEventHandler,
                     public ChannelRenderObserver,
                     public ButtonRenderObserver,
                     public VisualEffectRenderObserver,
                     public HighliteRenderObserver,
                     public LogoRenderObserver,
                     public FocusRenderObserver,
                     public CallWindow {
public:
  static constexpr int32_t kThemes = 7;

  // Null when the view gives no render module or the background tile does not start.
  static std::unique_ptr<RenderWindow> Create(void *view, RenderWindowObserver *observer,
                                              const layout::WindowSettings &settings,
                                              RenderModuleMaker make_module);
  ~RenderWindow() override;
  RenderWindow(const RenderWindow &) = delete;
  RenderWindow &operator=(const RenderWindow &) = delete;

  // CallWindow.
  bool AddChannel(const std::string &name, bool animate) override;
  void RemoveChannel(const std::string &name, bool animate) override;
  void SetPeerState(const std::string &name, uint32_t state, bool flag_a, bool flag_b,
                    bool flag_c) override;
  void SetPeerAvatar(const std::string &name, const VideoFrame &picture,
                     voip2::AvatarType kind) override;
  void SetOrientation(voip::OrientationMode mode) override;
  void SetPreviewMode(bool on) override;
  void SetPreviewAnchor(int32_t anchor, bool animate) override;
  // An index outside the seven themes is refused.
  void SetTheme(int32_t index, bool animate, bool force) override;
  void SetButtonPosition(voip::ButtonType button, voip::ButtonPosition position, int x,
                         int y) override;
  void ShowButton(voip::ButtonType button, bool shown) override;
  void ShowFocusPoint(float x, float y) override;
  void HideFocusPoint() override;
  void SetTapToFocusA(bool on) override;
  void SetTapToFocusB(bool on) override;
  void InjectTap(int x, int y) override;
  void InjectScale(int x, int y, float value) override;
  void SetBackgroundPicture(const VideoFrame &picture) override;
  void SetLayoutParams(bool overlay_shown, unsigned left, unsigned top, unsigned right,
                       unsigned bottom, bool animate, bool margins_outside_layout) override;
  void SetCaption(const std::string &text) override;
  void MakePrimary(const std::string &name, bool animate) override;
  void CyclePeerZoom(const std::string &name, bool animate) override;

  // ChannelRenderObserver, on the draw thread.
  void OnChannelSize(const std::string &name, uint32_t view_width, uint32_t view_height,
                     uint32_t frame_width, uint32_t frame_height, bool shows_video) override;
  bool GetChannelPlacement(const std::string &name, ChannelPlacement *info, bool *floating,
                           float *zoom) override;
  void OnChannelVideo(const std::string &name, bool present) override;
  void OnChannelDrawn(const std::string &name, const ChannelDrawn &drawn) override;
  // The hovered tile for the button set that matches whether the pointer is on the button.
  bool GetButtonAreas(voip::ButtonType button, int32_t state, uint32_t picture_width,
                      uint32_t picture_height, voip::ButtonPosition position, int32_t offset_x,
                      int32_t offset_y, RenderAreaList *areas) override;
  // The dimmed tiles but the self-view (every tile with a drawn state for effect 1).
  bool GetEffectAreas(int32_t effect_index, RenderAreaList *areas, uint32_t view_height) override;
  bool GetHighliteAreas(const std::string &name, RenderAreaList *areas,
                        RenderPlacementList *entries) override;
  bool GetLogoAreas(const std::string &name, RenderAreaList *areas, ViewRect *avoid) override;
  bool GetFocusPoint(int32_t *z, ViewPoint *point, RenderPlacementList *entries) override;

  // MouseEventHandler, on the thread that delivers the event.
  bool OnMouseEvent(void *view, int32_t kind, int32_t x, int32_t y, int32_t x2, int32_t y2,
                    float value) override;

  // For the window's tests and the host's log: what the pointer would show (0 to 5).
  int32_t cursor_kind() const;
  // The slot rectangles of the last layout and a tile's current rectangle (false: no tile).
  std::vector<ViewRect> slots() const;
  bool TileRect(const std::string &name, ViewRect *rect) const;
  uint32_t TileSlot(const std::string &name) const;
  std::string floating_name() const;
  uint32_t Depth(const std::string &name) const;
  bool decorations_shown() const;

private:
  RenderWindow(void *view, RenderWindowObserver *observer, const layout::WindowSettings &settings);
  bool Init(RenderModuleMaker make_module);

  // An observer call collected under the layout lock, made once it is released.
  using Report = std::function<void()>;

  const voip2::WindowSettings::Theme &ThemeRecord() const;
  uint32_t Duration(bool animate) const;
  float HiddenZoom() const;
  // The theme's tile aspect; a negative one counts as 1.
  float TileAspect() const;
  void SetFloatingMargins(ViewGeometry &geometry, uint32_t duration);
  void ApplyTileStyle(const std::string &name, ViewGeometry &geometry, bool fill_preview,
                      size_t laid_out, uint32_t duration);
  void Relayout(uint32_t width, uint32_t height, bool no_animation, bool include_dragged);
  void SetFloating(const std::string &old_name, const std::string &new_name, bool animate,
                   std::vector<Report> *reports);
  void Swap(const std::string &a, const std::string &b, bool animate, std::vector<Report> *reports);
  void SetLayoutType(int32_t type, bool animate, std::vector<Report> *reports);
  void ReportAnchor(uint32_t anchor, std::vector<Report> *reports);
  // Reported when it moved by more than 0.001 from the last one.
  void ReportAspect(float aspect, std::vector<Report> *reports);
  void SetDecorations(bool on);
  // The effect runs while some tile is connected and no tile has flag C. Under the API lock
  // only: starting it adds a stream.
  void UpdateEffectVisibility();

  // Input.
  uint32_t HitTestResizeHandle(int32_t x, int32_t y, const ViewRect &rect, int32_t border,
                               bool resizable, int32_t *cursor) const;
  int32_t ResizeBorder() const;
  // The first button type (in order, set 0 before 1) placed in `rect` under the point; -1 none.
  int32_t ButtonAt(const ViewRect &rect, int32_t x, int32_t y) const;
  void OnHover(int32_t x, int32_t y);
  bool OnPress(int32_t x, int32_t y, int32_t area, const std::string &name);
  void OnDrag(int32_t x, int32_t y);
  void EndDrag(bool animate, std::vector<Report> *reports);
  void DropInPlace(bool animate, std::vector<Report> *reports);
  bool OnScale(const std::string &name, int32_t steps, float value, uint32_t now,
               std::vector<Report> *reports);

  RenderWindowObserver *const observer_;
  const layout::WindowSettings settings_;
  void *const view_;
  std::unique_ptr<RenderFactory> factory_;
  ChannelRender *background_ = nullptr;
  std::array<HighliteRender *, 3> highlites_{};
  LogoRender *logo_ = nullptr;
  FocusRender *focus_ = nullptr;
  VisualEffectRender *effect_ = nullptr;

  std::recursive_mutex api_lock_;
  mutable std::recursive_mutex layout_lock_;

  // Guarded by layout_lock_.
  TileSet tiles_;
  TilePlacement placement_{tiles_, settings_};
  int32_t theme_ = 0;
  voip::OrientationMode orientation_{};
  std::map<std::string, ChannelRender *> channels_;
  // By button type, sets 0 (normal) and 1 (under the pointer).
  std::map<int32_t, std::array<ButtonRender *, 2>> buttons_;
  bool relayout_pending_ = false;
  bool no_animation_ = false;
  bool preview_mode_ = false;
  bool decorations_shown_ = false;
  bool overlay_shown_ = false;
  uint32_t margins_[4] = {}; // left, right, top, bottom
  bool margins_outside_layout_ = false;
  float content_aspect_ = 0;
  int32_t layout_type_ = -1;
  bool preview_floats_ = false;
  bool strip_mode_ = false;
  int32_t solver_kind_ = 0;
  bool tap_a_ = false, tap_b_ = false;
  uint32_t preview_anchor_ = ViewGeometry::kAnchorBottomRight;
  std::string caption_;

  // Pointer state, guarded by layout_lock_.
  std::string drop_name_;
  int32_t press_x_ = 0, press_y_ = 0;
  bool drag_moved_ = false, resizing_ = false;
  uint32_t resize_handle_ = 4;
  int32_t cursor_kind_ = 0;
  std::map<std::string, uint32_t> last_activity_;
  uint32_t last_move_report_;
  float preview_scale_ = 1.0f, last_pinch_ = 1.0f;
  uint32_t last_pinch_time_ = 0;
};

} // namespace webrtc

#endif // RENDER_LAYOUT_RENDER_WINDOW_H_
