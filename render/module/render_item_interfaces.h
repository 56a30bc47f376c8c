// What crosses between a render module's streams and the render items that own them: the draw
// entries, the areas a window hands its items, and the item observers the window implements.
// Every call here runs on the module's "draw" thread.
#ifndef RENDER_MODULE_RENDER_ITEM_INTERFACES_H_
#define RENDER_MODULE_RENDER_ITEM_INTERFACES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "render/geometry/view_rect.h"
#include "render/geometry/window_types.h"

namespace webrtc {

class VideoFrame;

// One draw entry of a stream.
struct RenderPlacement {
  ViewRect rect;                     // in the view, normalized
  ViewRect crop{0.f, 1.f, 0.f, 1.f}; // of the picture, normalized
  int32_t rotation = 0;              // 0, 90, 180 or 270 degrees
  // Entries with the largest z are drawn first (compared unsigned), so a smaller z ends in front.
  uint32_t z = 0;
  bool draw = false;
  // Passed through from the window; the GL stream reads it as the corner radius in pixels.
  int32_t extra = 0;
};

using RenderPlacementList = std::vector<RenderPlacement>;

// An area a window hands to one of its items.
struct RenderArea {
  ViewRect rect;
  int32_t z = 0;
  int32_t extra = 0;
  uint8_t flag = 0;
};

using RenderAreaList = std::vector<RenderArea>;

// What the module tells a stream about the view and its picture.
struct RenderViewInfo {
  uint32_t view_width = 0;
  uint32_t view_height = 0;
  uint32_t picture_width = 0;
  uint32_t picture_height = 0;
  int32_t rotation = 0; // the view's, in degrees
};

class VideoRenderFeedback {
public:
  // Appends the stream's draw entries; none, or entries with `draw` false, draw nothing.
  virtual void GetPlacement(uint32_t render_id, const RenderViewInfo &view_info,
                            RenderPlacementList *entries) = 0;
  // A hook to replace the picture before it is drawn: true when `out` holds the picture to draw
  // and `*changed` was set.
  virtual bool GetImage(uint32_t render_id, const VideoFrame &picture, VideoFrame *out,
                        bool *changed) {
    (void)render_id;
    (void)picture;
    (void)out;
    (void)changed;
    return false;
  }
  virtual ~VideoRenderFeedback() = default;
};

// What a channel's tile asks of its window. Every flag starts true.
struct ChannelPlacement {
  ViewRect rect;
  int32_t base_z = 0;
  int32_t extra = 0;
  bool hidden = true;
  bool inset_allowed = true;
  bool items_allowed = true;
  bool avatar0_allowed = true;
  bool avatar5_allowed = true;
  bool avatar4_allowed = true;
};

// What a channel's tile reports after each successful placement.
struct ChannelDrawn {
  bool dimmed = false;
  bool inset = false;
};

class ChannelRenderObserver {
public:
  virtual void OnChannelSize(const std::string &name, uint32_t view_width, uint32_t view_height,
                             uint32_t frame_width, uint32_t frame_height, bool shows_video) = 0;
  // `floating` comes back true for a tile that floats; `zoom` is the tile's fit value (-1 none).
  virtual bool GetChannelPlacement(const std::string &name, ChannelPlacement *info, bool *floating,
                                   float *zoom) = 0;
  // On the frame fan-out's thread, not the draw thread.
  virtual void OnChannelVideo(const std::string &name, bool present) = 0;
  virtual void OnChannelDrawn(const std::string &name, const ChannelDrawn &drawn) = 0;

protected:
  virtual ~ChannelRenderObserver() = default;
};

class ButtonRenderObserver {
public:
  virtual bool GetButtonAreas(voip::ButtonType button, int32_t state, uint32_t picture_width,
                              uint32_t picture_height, voip::ButtonPosition position,
                              int32_t offset_x, int32_t offset_y, RenderAreaList *areas) = 0;

protected:
  virtual ~ButtonRenderObserver() = default;
};

class VisualEffectRenderObserver {
public:
  virtual bool GetEffectAreas(int32_t effect_index, RenderAreaList *areas,
                              uint32_t view_height) = 0;

protected:
  virtual ~VisualEffectRenderObserver() = default;
};

class HighliteRenderObserver {
public:
  virtual bool GetHighliteAreas(const std::string &name, RenderAreaList *areas,
                                RenderPlacementList *entries) = 0;

protected:
  virtual ~HighliteRenderObserver() = default;
};

class LogoRenderObserver {
public:
  // `avoid` is the rectangle the logo keeps away from.
  virtual bool GetLogoAreas(const std::string &name, RenderAreaList *areas, ViewRect *avoid) = 0;

protected:
  virtual ~LogoRenderObserver() = default;
};

class FocusRenderObserver {
public:
  // `point` comes in picture coordinates and goes out in window coordinates.
  virtual bool GetFocusPoint(int32_t *z, ViewPoint *point, RenderPlacementList *entries) = 0;

protected:
  virtual ~FocusRenderObserver() = default;
};

} // namespace webrtc

#endif // RENDER_MODULE_RENDER_ITEM_INTERFACES_H_
