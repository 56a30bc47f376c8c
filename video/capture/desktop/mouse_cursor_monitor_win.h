// Reads the pointer's shape and position each round for one screen (-1: the whole virtual
// desktop) and reports them to its callback, the shape only when it changed. Capturing thread.
#ifndef VIDEO_CAPTURE_DESKTOP_MOUSE_CURSOR_MONITOR_WIN_H_
#define VIDEO_CAPTURE_DESKTOP_MOUSE_CURSOR_MONITOR_WIN_H_

#include <memory>

#include "platform/gdi/wingdi.h"
#include "video/capture/desktop/desktop_capturer.h"
#include "video/capture/desktop/mouse_cursor.h"

namespace webrtc {

class MouseCursorMonitorWin : public MouseCursorMonitor {
public:
  explicit MouseCursorMonitorWin(DesktopCapturer::SourceId screen);
  ~MouseCursorMonitorWin() override;

  void Init(Callback *callback, Mode mode) override;
  void Capture() override;

private:
  DesktopRect GetScreenRect() const;

  DesktopCapturer::SourceId screen_;
  Callback *callback_ = nullptr;
  Mode mode_ = SHAPE_AND_POSITION;
  HDC desktop_dc_ = nullptr;
  CURSORINFO last_cursor_{};
};

// The shape of a cursor handle, or null when its bitmaps cannot be read.
std::unique_ptr<MouseCursor> CreateMouseCursorFromHCursor(HDC dc, HCURSOR cursor);

std::unique_ptr<MouseCursorMonitor>
CreateMouseCursorMonitorForScreen(const DesktopCaptureOptions &options,
                                  DesktopCapturer::SourceId screen);

} // namespace webrtc

#endif // VIDEO_CAPTURE_DESKTOP_MOUSE_CURSOR_MONITOR_WIN_H_
