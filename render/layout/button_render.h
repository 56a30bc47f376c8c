// One button of a call window: one button type in one of the window's two button sets (0
// normal, 1 under the pointer). Its picture is one of the type's four pictures of the window
// settings; its place is a corner of each area its window hands it. Setters on the window's
// thread, placement on the module's draw thread.
#ifndef RENDER_LAYOUT_BUTTON_RENDER_H_
#define RENDER_LAYOUT_BUTTON_RENDER_H_

#include <cstdint>
#include <mutex>

#include "render/layout/layout_manager.h"
#include "render/module/render_item_interfaces.h"
#include "render/module/video_render_interfaces.h"

namespace webrtc {

class ButtonRender : public VideoRenderFeedback {
public:
  // The type that is never drawn, and the states that hide a button.
  static constexpr int32_t kNoButton = 2;
  static constexpr int32_t kHidden = 4;

  ButtonRender(VideoRenderModule *module, ButtonRenderObserver *observer,
               const layout::WindowSettings *settings);
  ~ButtonRender() override;
  ButtonRender(const ButtonRender &) = delete;
  ButtonRender &operator=(const ButtonRender &) = delete;

  bool Start();
  void Stop();
  // `state` 0 to 3 picks one of the type's pictures (a missing one falls back to picture 0); 4
  // and 5 hide the button.
  void SetButton(voip::ButtonType type, voip::ButtonPosition position, int32_t offset_x,
                 int32_t offset_y, int32_t state);
  void SetVisible(bool visible);
  void SetRotation(int32_t kind);
  // False when the button has no picture or is of no type.
  bool GetButton(uint32_t *picture_width, uint32_t *picture_height, int32_t *position,
                 int32_t *offset_x, int32_t *offset_y) const;

  void GetPlacement(uint32_t render_id, const RenderViewInfo &view_info,
                    RenderPlacementList *entries) override;

private:
  VideoRenderModule *const module_;
  ButtonRenderObserver *const observer_;
  const layout::WindowSettings *const settings_;
  const uint32_t render_id_;

  // Serialises start, stop and the picture changes; never held by the draw thread, which the
  // module's stream changes would wait for.
  std::mutex changes_;
  std::mutex stream_lock_; // the stream, rotation and picture
  bool started_ = false;
  VideoRenderCallback *stream_ = nullptr;
  int32_t rotation_ = 0;
  VideoFrame picture_;

  mutable std::mutex values_lock_;
  int32_t type_ = kNoButton;
  int32_t state_ = kHidden;
  // The state SetButton gave, which showing the button again restores.
  int32_t shown_state_ = 0;
  int32_t position_ = 0;
  int32_t offset_x_ = 0, offset_y_ = 0;
  uint32_t picture_width_ = 0, picture_height_ = 0;
};

} // namespace webrtc

#endif // RENDER_LAYOUT_BUTTON_RENDER_H_
