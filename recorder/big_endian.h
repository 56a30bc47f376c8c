// Big-endian word writing for the MP4 boxes and length-prefixed samples. Pure, any thread.
#ifndef RECORDER_BIG_ENDIAN_H_
#define RECORDER_BIG_ENDIAN_H_

#include <cstdint>

namespace webrtc {

inline void PutBe32(uint8_t *out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

} // namespace webrtc

#endif // RECORDER_BIG_ENDIAN_H_
