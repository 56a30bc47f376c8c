// The operations of one call window that its owner, the layout manager, drives: tiles by name,
// their states and avatars, buttons, the window-wide settings and the page's taps and gestures.
// Called on the engine thread "voip.w". The render window implements it; the layout manager's
// tests replace it.
#ifndef RENDER_LAYOUT_CALL_WINDOW_H_
#define RENDER_LAYOUT_CALL_WINDOW_H_

#include <cstdint>
#include <string>

#include "render/geometry/window_types.h"

namespace webrtc {

class VideoFrame;

class CallWindow {
public:
  virtual ~CallWindow() = default;

  // False when the tile exists already or cannot be made; true also when the window's switches
  // refuse the name (nothing is added then).
  virtual bool AddChannel(const std::string &name, bool animate) = 0;
  virtual void RemoveChannel(const std::string &name, bool animate) = 0;
  virtual void SetPeerState(const std::string &name, uint32_t state, bool flag_a, bool flag_b,
                            bool flag_c) = 0;
  // An empty picture clears that kind.
  virtual void SetPeerAvatar(const std::string &name, const VideoFrame &picture,
                             voip2::AvatarType kind) = 0;
  virtual void SetOrientation(voip::OrientationMode mode) = 0;
  virtual void SetPreviewMode(bool on) = 0;
  virtual void SetPreviewAnchor(int32_t anchor, bool animate) = 0;
  virtual void SetTheme(int32_t index, bool animate, bool force) = 0;
  virtual void SetButtonPosition(voip::ButtonType button, voip::ButtonPosition position, int x,
                                 int y) = 0;
  virtual void ShowButton(voip::ButtonType button, bool shown) = 0;
  virtual void ShowFocusPoint(float x, float y) = 0;
  virtual void HideFocusPoint() = 0;
  virtual void SetTapToFocusA(bool on) = 0;
  virtual void SetTapToFocusB(bool on) = 0;
  virtual void InjectTap(int x, int y) = 0;
  virtual void InjectScale(int x, int y, float value) = 0;
  // The window keeps its own copy.
  virtual void SetBackgroundPicture(const VideoFrame &picture) = 0;
  virtual void SetLayoutParams(bool overlay_shown, unsigned left, unsigned top, unsigned right,
                               unsigned bottom, bool animate, bool margins_outside_layout) = 0;
  virtual void SetCaption(const std::string &text) = 0;
  virtual void MakePrimary(const std::string &name, bool animate) = 0;
  virtual void CyclePeerZoom(const std::string &name, bool animate) = 0;
};

} // namespace webrtc

#endif // RENDER_LAYOUT_CALL_WINDOW_H_
