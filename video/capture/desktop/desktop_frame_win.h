// A desktop frame whose pixels are a top-down 32-bit GDI DIB section, the memory the GDI screen
// capturer blits into.
#ifndef VIDEO_CAPTURE_DESKTOP_DESKTOP_FRAME_WIN_H_
#define VIDEO_CAPTURE_DESKTOP_DESKTOP_FRAME_WIN_H_

#include <memory>

#include "platform/gdi/wingdi.h"
#include "video/capture/desktop/desktop_capturer.h"
#include "video/capture/desktop/desktop_frame.h"

namespace webrtc {

class DesktopFrameWin : public DesktopFrame {
public:
  // Null when the section cannot be created.
  static std::unique_ptr<DesktopFrameWin>
  Create(DesktopSize size, SharedMemoryFactory *shared_memory_factory, HDC hdc);
  ~DesktopFrameWin() override;
  HBITMAP bitmap() const { return bitmap_; }

private:
  DesktopFrameWin(DesktopSize size, int stride, uint8_t *data, HBITMAP bitmap);
  HBITMAP bitmap_;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_DESKTOP_DESKTOP_FRAME_WIN_H_
