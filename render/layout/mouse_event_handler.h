// The receiver of a view's pointer, tap and gesture events, coordinates in view pixels.
#ifndef RENDER_LAYOUT_MOUSE_EVENT_HANDLER_H_
#define RENDER_LAYOUT_MOUSE_EVENT_HANDLER_H_

#include <cstdint>

namespace webrtc {

// The kinds of event, by the numbers views deliver.
enum MouseEventKind : int32_t {
  kMouseMoved = 0,
  kMousePressed = 1,
  kMouseDragged = 2,
  kMouseReleased = 3,
  // x2 the wheel steps, value the scale factor.
  kMouseWheelOrScale = 4,
  // Answers whether a double click there would land on a tile.
  kMouseDoubleClickCheck = 5,
  // The three taps, reported as voip2::MouseTap 0, 1 and 2; the interface leaves the second and
  // third unnamed, and so do we.
  kMouseTap = 6,
  kMouseTap1 = 7,
  kMouseTap2 = 8,
  kMouseLeft = 9,
};

class MouseEventHandler {
public:
  virtual bool OnMouseEvent(void *view, int32_t kind, int32_t x, int32_t y, int32_t x2, int32_t y2,
                            float value) = 0;
  virtual ~MouseEventHandler() = default;
};

} // namespace webrtc

#endif // RENDER_LAYOUT_MOUSE_EVENT_HANDLER_H_
