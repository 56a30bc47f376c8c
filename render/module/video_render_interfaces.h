// The render module of one page view and the interfaces between it, its render view and the
// view's platform part. The module is driven from the render factory's thread; the platform part
// calls back into it on its "draw" thread.
#ifndef RENDER_MODULE_VIDEO_RENDER_INTERFACES_H_
#define RENDER_MODULE_VIDEO_RENDER_INTERFACES_H_

#include <cstdint>
#include <functional>
#include <string>

#include "render/module/render_item_interfaces.h"
#include "video/coding/video_frame.h"

namespace webrtc {

// The frame entry of one render stream; any thread.
class VideoRenderCallback {
public:
  // Takes the frame's content (the caller gets the previous pending picture back); 0.
  virtual int32_t RenderFrame(VideoFrame &frame) = 0;
  virtual ~VideoRenderCallback() = default;
};

class VideoRenderModule {
public:
  virtual bool StartRender() = 0;
  // False when the draw thread did not answer in time; the module is stopped either way.
  virtual bool StopRender() = 0;
  // Null for a render id already in use.
  virtual VideoRenderCallback *AddRenderStream(uint32_t render_id, VideoRenderFeedback *feedback,
                                               const std::string &name) = 0;
  virtual void DeleteRenderStream(uint32_t render_id) = 0;
  virtual int32_t GetViewSize(uint32_t *width, uint32_t *height) = 0;
  // The render device's "key=value;..." parameter text.
  virtual void SetRenderParams(const std::string &text) = 0;
  virtual bool HasView() = 0;
  virtual ~VideoRenderModule() = default;
};

// What one Render of a view came to.
enum class RenderResult {
  kNewFrame,   // drawn: the frame goes to the page
  kNothingNew, // the page already shows what the view would show: nothing drawn, nothing to send
  kStopped,    // the module is done with the view: do not render it again
};

// The render view's way back into its module.
class RenderViewCallback {
public:
  // Composes one frame of the view and draws it when it differs from the last one drawn, or when
  // `redraw` says the page lost that one (a new context or surface). Draw thread.
  virtual RenderResult Render(uint32_t width, uint32_t height, bool redraw) = 0;
  // The view draws into a new context from now on (draw thread, that context current): what
  // was made in the old one is gone with it.
  virtual void OnContextReplaced() = 0;
  // Any event means the view is lost.
  virtual int32_t OnWindowEvent(int32_t event) = 0;
  virtual void OnViewReady() = 0;
  virtual void EnterSharedLock() = 0;
  virtual void LeaveSharedLock() = 0;

protected:
  virtual ~RenderViewCallback() = default;
};

class WindowEventsHandler {
public:
  virtual int32_t OnWindowEvent(int32_t event) = 0;
  virtual ~WindowEventsHandler() = default;
};

// The platform part of a render view: its draw thread and the page's context.
class PlatformSpecificRenderView {
public:
  // The page view handle, null on failure.
  virtual void *StartRender() = 0;
  // False when the draw thread did not answer in time.
  virtual bool StopRender() = 0;
  virtual int32_t OnWindowEvent(int32_t event) = 0;
  virtual bool Init(void *handle, int32_t suggested_frame_rate) = 0;
  // Runs `work` on the calling thread with the view's GL context current under the process-wide
  // GL lock; false (and `work` not run) when the view has no context to make current.
  virtual bool RunWithCurrentContext(const std::function<void()> &work) = 0;
  virtual ~PlatformSpecificRenderView() = default;
};

} // namespace webrtc

#endif // RENDER_MODULE_VIDEO_RENDER_INTERFACES_H_
