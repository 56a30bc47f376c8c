#include "base/key_pressed.h"

#include "platform/user32/user32.h"

namespace webrtc {

bool KeyPressed() {
  bool pressed = false;
  // No early return: every key's pressed-since bit must be consumed.
  for (int key = 0x20; key <= 0x8F; ++key) {
    if ((GetAsyncKeyState(key) & 1) != 0) {
      pressed = true;
    }
  }
  return pressed;
}

} // namespace webrtc
