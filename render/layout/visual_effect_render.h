// The animated rings a call window draws over the avatar of each dimmed tile: one stream whose
// picture is made anew at every drawing from the theme's effect record (rings born every period,
// growing and changing colour with age). Setters on the window's thread, placement and images on
// the draw thread.
#ifndef RENDER_LAYOUT_VISUAL_EFFECT_RENDER_H_
#define RENDER_LAYOUT_VISUAL_EFFECT_RENDER_H_

#include <cstdint>
#include <mutex>

#include "render/layout/layout_manager.h"
#include "render/layout/overlay_renders.h"
#include "render/module/render_item_interfaces.h"
#include "video/coding/vie_frame_callback.h"

namespace webrtc {

class VisualEffectRender : public ViEFrameCallback, public OverlayStream {
public:
  static constexpr int32_t kNoEffect = 2;
  // A ring picture larger than this on a side is refused: the record comes from the page.
  static constexpr uint32_t kMaxPictureSide = 2048;

  VisualEffectRender(VideoRenderModule *module, int32_t effect_index,
                     const layout::WindowSettings *settings, VisualEffectRenderObserver *observer);
  ~VisualEffectRender() override;

  // False (and no stream) while the current theme's record is disabled or its picture has no
  // size or too large a one; the rings start over at each start.
  bool Start();
  void SetTheme(int32_t theme);
  void SetRotation(int32_t kind);

  // Frames of the tile are not shown by the effect.
  void DeliverFrame(const VideoFrame &) override {}
  void GetPlacement(uint32_t render_id, const RenderViewInfo &view_info,
                    RenderPlacementList *entries) override;
  bool GetImage(uint32_t render_id, const VideoFrame &picture, VideoFrame *out,
                bool *changed) override;

private:
  VideoFrame FirstPicture() override;
  // Null when there is no effect at this index or the record is not usable.
  const voip2::WindowSettings::Effect *RecordLocked() const;

  const int32_t effect_index_;
  const layout::WindowSettings *const settings_;
  VisualEffectRenderObserver *const observer_;
  mutable std::mutex lock_;
  int32_t theme_ = 0;
  int32_t rotation_ = 0;
  uint32_t start_time_ = 0;
};

} // namespace webrtc

#endif // RENDER_LAYOUT_VISUAL_EFFECT_RENDER_H_
