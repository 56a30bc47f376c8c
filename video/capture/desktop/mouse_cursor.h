// One pointer shape: a premultiplied 32-bit image and the hotspot, the image pixel that sits at
// the pointer position; and the monitor interface that reports shapes and positions each round.
// Used on the capturing thread.
#ifndef VIDEO_CAPTURE_DESKTOP_MOUSE_CURSOR_H_
#define VIDEO_CAPTURE_DESKTOP_MOUSE_CURSOR_H_

#include <memory>
#include <vector>

#include "video/capture/desktop/desktop_frame.h"

namespace webrtc {

class MouseCursor {
public:
  MouseCursor(std::unique_ptr<DesktopFrame> image, const DesktopVector &hotspot)
      : image_(std::move(image)), hotspot_(hotspot) {}
  const DesktopFrame *image() const { return image_.get(); }
  const DesktopVector &hotspot() const { return hotspot_; }

private:
  std::unique_ptr<DesktopFrame> image_;
  DesktopVector hotspot_;
};

// The cursor image from a cursor's bitmaps as 32-bit pixels (0xAARRGGBB words): `mask` of
// width x mask_height, `colour` of width x mask_height or empty for a monochrome cursor (whose
// mask holds the AND half on top of the XOR half). Transparency is rebuilt from the mask when
// the colour has no alpha, with a white outline around inverting pixels; the result is
// premultiplied. Null for sizes that do not fit the bitmaps.
std::unique_ptr<MouseCursor> BuildMouseCursor(const std::vector<uint32_t> &mask,
                                              const std::vector<uint32_t> &colour, int width,
                                              int mask_height, const DesktopVector &hotspot);

class MouseCursorMonitor {
public:
  enum CursorState { INSIDE = 0, OUTSIDE = 1 };
  enum Mode { SHAPE_ONLY = 0, SHAPE_AND_POSITION = 1 };

  class Callback {
  public:
    virtual void OnMouseCursor(MouseCursor *cursor) = 0;
    virtual void OnMouseCursorPosition(CursorState state, const DesktopVector &position) = 0;
    virtual ~Callback() = default;
  };

  virtual ~MouseCursorMonitor() = default;
  virtual void Init(Callback *callback, Mode mode) = 0;
  virtual void Capture() = 0;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_DESKTOP_MOUSE_CURSOR_H_
