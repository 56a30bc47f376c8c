// A bounds-checked reader over received bytes (big-endian, as network formats put integers): every
// read that would pass the end fails and consumes nothing. Borrows the bytes; one thread.
#ifndef BASE_BYTE_READER_H_
#define BASE_BYTE_READER_H_

#include <cstddef>
#include <cstdint>

#include "base/byte_order.h"

namespace webrtc {

class ByteReader {
public:
  ByteReader(const uint8_t *data, size_t length) : data_(data), length_(data ? length : 0) {}

  size_t Remaining() const { return length_ - position_; }
  size_t Position() const { return position_; }
  // The unread bytes.
  const uint8_t *Current() const { return data_ + position_; }

  bool ReadUInt8(uint8_t *out) { return Read(1, LoadByte, out); }
  bool ReadUInt16(uint16_t *out) { return Read(2, LoadBigEndian16, out); }
  bool ReadUInt24(uint32_t *out) { return Read(3, LoadBigEndian24, out); }
  bool ReadUInt32(uint32_t *out) { return Read(4, LoadBigEndian32, out); }
  // The next byte without consuming it.
  bool PeekUInt8(uint8_t *out) const {
    if (Remaining() < 1)
      return false;
    *out = data_[position_];
    return true;
  }
  bool Skip(size_t count) {
    if (Remaining() < count)
      return false;
    position_ += count;
    return true;
  }
  // A reader over the next `count` bytes, which this one skips; false when fewer remain.
  bool Split(size_t count, ByteReader *part) {
    if (Remaining() < count)
      return false;
    *part = ByteReader(Current(), count);
    position_ += count;
    return true;
  }

private:
  static uint8_t LoadByte(const uint8_t *byte) { return *byte; }
  template <typename T, typename Load> bool Read(size_t size, Load load, T *out) {
    if (Remaining() < size)
      return false;
    *out = load(data_ + position_);
    position_ += size;
    return true;
  }

  const uint8_t *data_;
  size_t length_;
  size_t position_ = 0;
};

} // namespace webrtc

#endif // BASE_BYTE_READER_H_
