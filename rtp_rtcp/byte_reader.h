// A bounds-checked reader over received bytes (big-endian, as RTP and RTCP put integers): every
// read that would pass the end fails and consumes nothing. Borrows the bytes; one thread.
#ifndef RTP_RTCP_BYTE_READER_H_
#define RTP_RTCP_BYTE_READER_H_

#include <cstddef>
#include <cstdint>

namespace webrtc {

class ByteReader {
public:
  ByteReader(const uint8_t *data, size_t length) : data_(data), length_(data ? length : 0) {}

  size_t Remaining() const { return length_ - position_; }
  size_t Position() const { return position_; }
  // The unread bytes.
  const uint8_t *Current() const { return data_ + position_; }

  bool ReadUInt8(uint8_t *out) { return ReadBigEndian(1, out); }
  bool ReadUInt16(uint16_t *out) { return ReadBigEndian(2, out); }
  bool ReadUInt24(uint32_t *out) { return ReadBigEndian(3, out); }
  bool ReadUInt32(uint32_t *out) { return ReadBigEndian(4, out); }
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
  template <typename T> bool ReadBigEndian(size_t size, T *out) {
    if (Remaining() < size)
      return false;
    T value = 0;
    for (size_t i = 0; i < size; ++i)
      value = static_cast<T>((value << 8) | data_[position_ + i]);
    *out = value;
    position_ += size;
    return true;
  }

  const uint8_t *data_;
  size_t length_;
  size_t position_ = 0;
};

} // namespace webrtc

#endif // RTP_RTCP_BYTE_READER_H_
