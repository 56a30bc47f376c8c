// Integers stored and loaded at a place in a buffer whose room the caller has checked: in network
// byte order (most significant byte first), and little-endian as RIFF and a few payload formats
// put them. Received bytes are read through ByteReader (base/byte_reader.h), which checks the
// room itself. Pure, any thread.
#ifndef BASE_BYTE_ORDER_H_
#define BASE_BYTE_ORDER_H_

#include <cstdint>

namespace webrtc {

inline void StoreBigEndian16(uint8_t *buffer, uint16_t value) {
  buffer[0] = static_cast<uint8_t>(value >> 8);
  buffer[1] = static_cast<uint8_t>(value);
}

inline void StoreBigEndian24(uint8_t *buffer, uint32_t value) {
  buffer[0] = static_cast<uint8_t>(value >> 16);
  buffer[1] = static_cast<uint8_t>(value >> 8);
  buffer[2] = static_cast<uint8_t>(value);
}

inline void StoreBigEndian32(uint8_t *buffer, uint32_t value) {
  buffer[0] = static_cast<uint8_t>(value >> 24);
  buffer[1] = static_cast<uint8_t>(value >> 16);
  buffer[2] = static_cast<uint8_t>(value >> 8);
  buffer[3] = static_cast<uint8_t>(value);
}

inline uint16_t LoadBigEndian16(const uint8_t *buffer) {
  return static_cast<uint16_t>((buffer[0] << 8) | buffer[1]);
}

inline uint32_t LoadBigEndian24(const uint8_t *buffer) {
  return (static_cast<uint32_t>(buffer[0]) << 16) | (static_cast<uint32_t>(buffer[1]) << 8) |
         buffer[2];
}

inline uint32_t LoadBigEndian32(const uint8_t *buffer) {
  return (static_cast<uint32_t>(buffer[0]) << 24) | (static_cast<uint32_t>(buffer[1]) << 16) |
         (static_cast<uint32_t>(buffer[2]) << 8) | buffer[3];
}

inline void StoreLittleEndian16(uint8_t *buffer, uint16_t value) {
  buffer[0] = static_cast<uint8_t>(value);
  buffer[1] = static_cast<uint8_t>(value >> 8);
}

inline void StoreLittleEndian32(uint8_t *buffer, uint32_t value) {
  buffer[0] = static_cast<uint8_t>(value);
  buffer[1] = static_cast<uint8_t>(value >> 8);
  buffer[2] = static_cast<uint8_t>(value >> 16);
  buffer[3] = static_cast<uint8_t>(value >> 24);
}

inline uint16_t LoadLittleEndian16(const uint8_t *buffer) {
  return static_cast<uint16_t>(buffer[0] | (buffer[1] << 8));
}

inline uint32_t LoadLittleEndian32(const uint8_t *buffer) {
  return buffer[0] | (static_cast<uint32_t>(buffer[1]) << 8) |
         (static_cast<uint32_t>(buffer[2]) << 16) | (static_cast<uint32_t>(buffer[3]) << 24);
}

} // namespace webrtc

#endif // BASE_BYTE_ORDER_H_
