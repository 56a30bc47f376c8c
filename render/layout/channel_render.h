// One named picture of a call window: a peer's tile, the self-view "@preview" or the window's
// "@background". It shows the name's frames as its main picture and keeps up to eight more
// pictures of the tile (six avatar kinds, a status picture chosen by the peer's state and a
// glow), each a stream of the window's render module. When the module composes the view it asks
// the channel where each stream goes; the channel asks its window.
//
// Threads: the window's setters on "voip.w", frames on the fan-out thread, placement and images
// on the module's draw thread. Streams are added and deleted without the channel's lock held,
// because the module holds its streams lock while it asks for placements.
#ifndef RENDER_LAYOUT_CHANNEL_RENDER_H_
#define RENDER_LAYOUT_CHANNEL_RENDER_H_

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "render/layout/channel_mask.h"
#include "render/layout/layout_manager.h"
#include "render/module/render_item_interfaces.h"
#include "render/module/video_render_interfaces.h"
#include "video/coding/vie_frame_callback.h"

namespace webrtc {

class ChannelRender : public ViEFrameCallback, public VideoRenderFeedback {
public:
  static constexpr int kItems = 8;
  static constexpr int kStatusItem = 4;
  static constexpr int kGlowItem = 5;
  // A glow larger than this radius is refused: its size comes from the page.
  static constexpr uint32_t kMaxGlowSize = 1024;
  static constexpr uint32_t kPulseEntriesPerSecond = 50;

  ChannelRender(VideoRenderModule *module, const std::string &name,
                const layout::WindowSettings *settings, ChannelRenderObserver *observer);
  ~ChannelRender() override;
  ChannelRender(const ChannelRender &) = delete;
  ChannelRender &operator=(const ChannelRender &) = delete;

  bool Start();
  void Stop();
  void DeliverFrame(const VideoFrame &frame) override;

  void SetState(uint32_t state, bool flag_a, bool flag_b, bool flag_c);
  void SetAvatar(const VideoFrame &picture, int32_t kind);
  // A square glow of side 2 x size in the colour (RGBA bytes), its edge rounded and softened;
  // size 0 removes it.
  void SetGlow(const uint8_t colour[4], uint32_t size, double softness);
  void SetRotation(int32_t kind);
  // The status picture of the new theme's set replaces the old one.
  void SetTheme(int32_t theme);
  void ClearAvatars();
  void GetFlags(bool *flag_c, bool *connected);
  void FadeIn(int32_t kind, uint32_t duration);
  void FadeOut(int32_t kind, uint32_t duration);

  void GetPlacement(uint32_t render_id, const RenderViewInfo &view_info,
                    RenderPlacementList *entries) override;
  bool GetImage(uint32_t render_id, const VideoFrame &picture, VideoFrame *out,
                bool *changed) override;

  const std::string &name() const { return name_; }
  uint32_t render_id() const { return render_id_; }
  uint32_t item_id(int item) const { return item_ids_[item]; }

private:
  struct Fade {
    int32_t alpha = 0;
    int32_t start = 0;
    int32_t target = 0;
    uint32_t start_time = 0;
    uint32_t duration = 0;
  };

  // -1 when the id is the main picture's, kItems when it is none of this channel's.
  int ItemOf(uint32_t render_id) const;
  ChannelMaskInput MaskInputLocked() const;
  // Outside `lock_`: makes or deletes the item's stream and hands it the picture.
  void ShowItem(int item, const std::string &suffix, VideoFrame *picture);
  void HideItem(int item);
  void UpdateStatusPicture();
  bool FadeFlag(int32_t kind) const;
  // An avatar's rectangle scaled by the pulse table while the pulse after undimming runs.
  ViewRect PulsedLocked(const ViewRect &rect);

  VideoRenderModule *const module_;
  const std::string name_;
  const layout::WindowSettings *const settings_;
  ChannelRenderObserver *const observer_;
  const uint32_t render_id_;
  std::array<uint32_t, kItems> item_ids_;

  // Serialises the stream changes of the setters; never held by the draw thread.
  std::mutex streams_change_;
  // Guards everything below but the fades; the draw thread holds it while it places.
  mutable std::recursive_mutex lock_;
  bool started_ = false;
  VideoRenderCallback *video_stream_ = nullptr;
  std::array<VideoRenderCallback *, kItems> items_{};
  int32_t rotation_ = 0;
  int32_t theme_ = 0;
  bool flag_a_ = false, flag_b_ = false, flag_c_ = false;
  uint32_t state_ = 8;
  bool frame_seen_ = false;
  bool dimmed_ = false;
  bool pulse_pending_ = false, pulse_started_ = false;
  uint32_t pulse_start_ = 0;
  bool video_shown_ = false;
  uint32_t view_width_ = 0, view_height_ = 0, frame_width_ = 0, frame_height_ = 0;
  // Frames go to the main stream under this lock, so that Stop never deletes it mid-delivery.
  std::mutex delivery_;

  mutable std::mutex fades_lock_;
  std::map<int32_t, Fade> fades_;
  bool fade0_ = false, fade2_ = false, fade5_ = false;
};

// The picture of a settings picture: 32-bit RGBA, empty when the picture has no pixels.
void PictureToFrame(const voip2::Picture &picture, VideoFrame *frame);

} // namespace webrtc

#endif // RENDER_LAYOUT_CHANNEL_RENDER_H_
