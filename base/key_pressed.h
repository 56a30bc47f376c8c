// Key-press probe for typing detection. Any thread.
#ifndef BASE_KEY_PRESSED_H_
#define BASE_KEY_PRESSED_H_

namespace webrtc {

// True when any virtual key from 0x20 to 0x8F was pressed since the previous call. Each call
// consumes the pressed-since state of all those keys.
bool KeyPressed();

} // namespace webrtc

#endif // BASE_KEY_PRESSED_H_
