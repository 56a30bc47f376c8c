// The receiver of a view's pointer, tap and gesture events. Kinds: 0 moved, 1 pressed, 2 dragged,
// 3 released, 4 wheel or scale (x2 the wheel steps, value the scale factor), 5 double-click
// check, 6 tap, 7 and 8 the other taps, 9 left. Coordinates in view pixels.
#ifndef RENDER_MOUSE_EVENT_HANDLER_H_
#define RENDER_MOUSE_EVENT_HANDLER_H_

#include <cstdint>

namespace webrtc {

class MouseEventHandler {
public:
  virtual bool OnMouseEvent(void *view, int32_t kind, int32_t x, int32_t y, int32_t x2, int32_t y2,
                            float value) = 0;
  virtual ~MouseEventHandler() = default;
};

} // namespace webrtc

#endif // RENDER_MOUSE_EVENT_HANDLER_H_
