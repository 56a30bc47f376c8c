// The overlays a call window draws over its tiles, each one render stream: the highlight frames
// of the tiles ("@highlite_normal", "@highlite_over", "@highlite_detached"), the theme's logo in
// a corner away from the tile under the pointer, faded in and out, and the pulsing marker at the
// camera's focus point. Setters on the window's thread, placement and images on the draw thread;
// streams are added and deleted without the overlay's lock held.
#ifndef RENDER_LAYOUT_OVERLAY_RENDERS_H_
#define RENDER_LAYOUT_OVERLAY_RENDERS_H_

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "render/geometry/focus_pulse.h"
#include "render/geometry/logo_fade.h"
#include "render/layout/layout_manager.h"
#include "render/module/render_item_interfaces.h"
#include "render/module/video_render_interfaces.h"

namespace webrtc {

// What every overlay shares: one stream under a name, started with a first picture.
class OverlayStream : public VideoRenderFeedback {
public:
  OverlayStream(VideoRenderModule *module, std::string stream_name);
  ~OverlayStream() override;
  OverlayStream(const OverlayStream &) = delete;
  OverlayStream &operator=(const OverlayStream &) = delete;

  bool Start();
  void Stop();

protected:
  // The picture the stream starts with; none when it has no pixels.
  virtual VideoFrame FirstPicture() = 0;
  // Hands a picture to the stream when it runs.
  void Send(VideoFrame *picture);

  VideoRenderModule *const module_;
  const std::string stream_name_;
  const uint32_t render_id_;

private:
  std::mutex changes_;
  std::mutex stream_lock_;
  VideoRenderCallback *stream_ = nullptr;
};

class HighliteRender : public OverlayStream {
public:
  HighliteRender(VideoRenderModule *module, const std::string &name,
                 const layout::WindowSettings *settings, HighliteRenderObserver *observer);
  ~HighliteRender() override;

  void GetPlacement(uint32_t render_id, const RenderViewInfo &view_info,
                    RenderPlacementList *entries) override;

private:
  VideoFrame FirstPicture() override;

  const std::string name_;
  HighliteRenderObserver *const observer_;
};

class LogoRender : public OverlayStream {
public:
  LogoRender(VideoRenderModule *module, const layout::WindowSettings *settings,
             LogoRenderObserver *observer);
  ~LogoRender() override;

  void SetEnabled(bool enabled);
  // The theme's logo replaces the shown one (an empty picture when the theme has none).
  void Refresh(int32_t theme);

  void GetPlacement(uint32_t render_id, const RenderViewInfo &view_info,
                    RenderPlacementList *entries) override;
  bool GetImage(uint32_t render_id, const VideoFrame &picture, VideoFrame *out,
                bool *changed) override;

private:
  VideoFrame FirstPicture() override;

  const layout::WindowSettings *const settings_;
  LogoRenderObserver *const observer_;
  std::mutex lock_;
  bool enabled_ = true;
  int32_t theme_ = 0;
  LogoFade fade_;
};

class FocusRender : public OverlayStream {
public:
  FocusRender(VideoRenderModule *module, const layout::WindowSettings *settings,
              FocusRenderObserver *observer);
  ~FocusRender() override;

  // (x, y) is a point of the camera picture, normalized.
  void Show(bool shown, float x, float y);

  void GetPlacement(uint32_t render_id, const RenderViewInfo &view_info,
                    RenderPlacementList *entries) override;

private:
  VideoFrame FirstPicture() override;

  const layout::WindowSettings *const settings_;
  FocusRenderObserver *const observer_;
  std::mutex lock_;
  bool shown_ = false;
  ViewPoint point_{0.5f, 0.5f};
  FocusPulse pulse_;
};

bool IsProperRect(const ViewRect &rect);
// An overlay's turn (the view's plus its own, in [0, 360)) and its picture's size as drawn;
// false when nothing can be drawn.
bool OverlayPictureSize(const RenderViewInfo &info, int32_t own_rotation, int32_t *rotation,
                        uint32_t *width, uint32_t *height);

// The picture a theme's logo is: the last picture of the theme's picture set.
const voip2::Picture &ThemeLogo(const layout::WindowSettings &settings, int32_t theme);

} // namespace webrtc

#endif // RENDER_LAYOUT_OVERLAY_RENDERS_H_
