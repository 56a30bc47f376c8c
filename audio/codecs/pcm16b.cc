/*
 * Converts between host 16-bit samples and big-endian bytes with shifts, so the result does not
 * depend on the host's byte order.
 */
#include "audio/codecs/pcm16b.h"

namespace webrtc {

int16_t Pcm16b_Encode(const int16_t *samples, int16_t count, uint8_t *payload) {
  // The largest count accepted is 16383, which gives 32766 bytes.
  if (count < 0 || count > INT16_MAX / 2) {
    return -1;
  }
  for (int i = 0; i < count; ++i) {
    uint16_t value = static_cast<uint16_t>(samples[i]);
    payload[2 * i] = static_cast<uint8_t>(value >> 8);
    payload[2 * i + 1] = static_cast<uint8_t>(value & 0xFF);
  }
  return static_cast<int16_t>(2 * count);
}

int16_t Pcm16b_Decode(void *, const uint8_t *payload, int16_t length, int16_t *samples,
                      int16_t *speech_type) {
  if (length < 0) {
    return -1;
  }
  int count = length / 2;
  // Bytes widen to int before the shift: 0x80, 0x00 gives 32768, which the cast turns into -32768.
  for (int i = 0; i < count; ++i) {
    samples[i] = static_cast<int16_t>((payload[2 * i] << 8) | payload[2 * i + 1]);
  }
  *speech_type = 1;
  return static_cast<int16_t>(count);
}

int16_t Pcm16b_DecodedSamples(void *, const uint8_t *, int16_t length) {
  return length < 0 ? -1 : static_cast<int16_t>(length / 2);
}

} // namespace webrtc
