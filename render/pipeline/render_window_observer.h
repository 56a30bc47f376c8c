// What a render window reports to its owner: frame sinks of its tiles coming and going, and the
// user's taps, presses and changes of the view. Sink changes come on the engine thread "voip.w";
// the rest on the thread that saw the event.
#ifndef RENDER_PIPELINE_RENDER_WINDOW_OBSERVER_H_
#define RENDER_PIPELINE_RENDER_WINDOW_OBSERVER_H_

#include <cstdint>
#include <string>

#include "render/geometry/window_types.h"
#include "video/coding/vie_frame_callback.h"

namespace webrtc {

class RenderWindowObserver {
public:
  // False when the change was refused (see layout::RenderMgr).
  virtual bool AddFrameSink(const std::string &name, ViEFrameCallback *sink) = 0;
  // After it returns no frame reaches the sink.
  virtual bool RemoveFrameSink(const std::string &name, ViEFrameCallback *sink) = 0;
  virtual void OnMouseTap(void *view_handle, const std::string &name, voip2::MouseTap tap,
                          voip2::ViewArea area) = 0;
  virtual void OnButtonPressed(void *view_handle, const std::string &name,
                               voip::ButtonType button) = 0;
  virtual void OnContentAspectChanged(void *view_handle, float aspect) = 0;
  virtual void OnVideoStreamChanged(void *view_handle, const std::string &name, bool present) = 0;
  virtual void OnPreviewPointTapped(void *view_handle, float x, float y) = 0;
  virtual void OnPreviewScaleChanged(void *view_handle, float value) = 0;
  virtual void OnPreviewAnchorChanged(void *view_handle, int32_t anchor) = 0;

protected:
  virtual ~RenderWindowObserver() = default;
};

} // namespace webrtc

#endif // RENDER_PIPELINE_RENDER_WINDOW_OBSERVER_H_
