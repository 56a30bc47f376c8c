// What a call window tells its owner: the frame sinks of its tiles come and go, and the user's
// taps, presses, gestures and the window's content changes. Implemented by the layout manager;
// called on the window's callers' threads (see each window operation).
#ifndef RENDER_RENDER_WINDOW_OBSERVER_H_
#define RENDER_RENDER_WINDOW_OBSERVER_H_

#include <cstdint>
#include <string>

#include "render/window_types.h"
#include "video/coding/frame_callback.h"

namespace webrtc {

class RenderWindowObserver {
public:
  // A tile of that name was created: its frames must now reach `sink`.
  virtual void AddFrameSink(const std::string &name, ViEFrameCallback *sink) = 0;
  // The tile is going away: no frame may reach `sink` once this returns.
  virtual void RemoveFrameSink(const std::string &name, ViEFrameCallback *sink) = 0;
  virtual void OnMouseTap(void *view, const std::string &name, voip2::MouseTap tap,
                          voip2::ViewArea area) = 0;
  virtual void OnButtonPressed(void *view, const std::string &name, voip::ButtonType button) = 0;
  // Width over height of what the window shows.
  virtual void OnContentAspectChanged(void *view, float aspect) = 0;
  // A peer's tile started or stopped showing video; never sent for the self-view.
  virtual void OnVideoStreamChanged(void *view, const std::string &name, bool present) = 0;
  // A point of the self-view's picture, normalized to the picture.
  virtual void OnPreviewPointTapped(void *view, float x, float y) = 0;
  // A level in [0, 1] from a scale gesture on the self-view.
  virtual void OnPreviewScaleChanged(void *view, float value) = 0;
  // The anchor (0 top-left … 8 bottom-right) that the self-view snapped to.
  virtual void OnPreviewAnchorChanged(void *view, int32_t anchor) = 0;

protected:
  virtual ~RenderWindowObserver() = default;
};

} // namespace webrtc

#endif // RENDER_RENDER_WINDOW_OBSERVER_H_
