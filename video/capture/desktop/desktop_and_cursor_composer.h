// A screen capturer over another one that blends the pointer into each frame in place, saving
// the pixels under it first and putting them back when the frame is destroyed, so the wrapped
// capturer's reused buffers never keep a pointer image. Capturing thread.
#ifndef VIDEO_CAPTURE_DESKTOP_DESKTOP_AND_CURSOR_COMPOSER_H_
#define VIDEO_CAPTURE_DESKTOP_DESKTOP_AND_CURSOR_COMPOSER_H_

#include <memory>

#include "video/capture/desktop/desktop_capturer.h"
#include "video/capture/desktop/mouse_cursor.h"

namespace webrtc {

// A frame over another one's pixels with the cursor drawn at `position`; destruction restores
// the pixels under it.
class DesktopFrameWithCursor : public DesktopFrame {
public:
  DesktopFrameWithCursor(std::unique_ptr<DesktopFrame> frame, const MouseCursor &cursor,
                         const DesktopVector &position);
  ~DesktopFrameWithCursor() override;

private:
  std::unique_ptr<DesktopFrame> original_frame_;
  DesktopVector restore_position_;
  std::unique_ptr<DesktopFrame> restore_frame_;
};

class DesktopAndCursorComposer : public DesktopCapturer,
                                 public DesktopCapturer::Callback,
                                 public MouseCursorMonitor::Callback {
public:
  // The monitor may be null (no pointer is drawn).
  DesktopAndCursorComposer(std::unique_ptr<DesktopCapturer> desktop_capturer,
                           std::unique_ptr<MouseCursorMonitor> mouse_monitor);
  ~DesktopAndCursorComposer() override;

  void Start(DesktopCapturer::Callback *callback) override;
  void SetSharedMemoryFactory(std::unique_ptr<SharedMemoryFactory> factory) override;
  void CaptureFrame() override;
  void SetExcludedWindow(void *window) override;

  void OnCaptureResult(Result result, std::unique_ptr<DesktopFrame> frame) override;
  void OnMouseCursor(MouseCursor *cursor) override;
  void OnMouseCursorPosition(MouseCursorMonitor::CursorState state,
                             const DesktopVector &position) override;

private:
  std::unique_ptr<DesktopCapturer> desktop_capturer_;
  std::unique_ptr<MouseCursorMonitor> mouse_monitor_;
  DesktopCapturer::Callback *callback_ = nullptr;
  std::unique_ptr<MouseCursor> cursor_;
  MouseCursorMonitor::CursorState cursor_state_ = MouseCursorMonitor::OUTSIDE;
  DesktopVector cursor_position_;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_DESKTOP_DESKTOP_AND_CURSOR_COMPOSER_H_
