// A growable byte array with a read and a write position, for building and reading binary
// messages; integers travel in the byte order chosen at construction. One thread at a time.
#ifndef BASE_BYTE_BUFFER_H_
#define BASE_BYTE_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace talk_base {

class ByteBuffer {
public:
  enum ByteOrder {
    ORDER_NETWORK = 0, // big-endian
    ORDER_HOST = 1,    // the machine's own order; every non-zero value means this
  };

  // Network order, 4096 bytes of room, empty.
  ByteBuffer();
  explicit ByteBuffer(int byte_order);
  // Network order, an array of exactly `length` bytes holding a copy of `bytes` as unread data;
  // empty when `bytes` is null.
  ByteBuffer(const char *bytes, size_t length);
  ByteBuffer(const ByteBuffer &) = delete;
  ByteBuffer &operator=(const ByteBuffer &) = delete;
  ~ByteBuffer();

  // The unread bytes.
  const char *Data() const { return bytes_.get() + start_; }
  size_t Length() const { return end_ - start_; }
  // Room from the read position to the end of the array.
  size_t Capacity() const { return size_ - start_; }
  int Order() const { return byte_order_; }

  // Each read fails, consuming nothing, when `out` is null or too few unread bytes remain.
  bool ReadUInt8(uint8_t *out);
  bool ReadUInt16(uint16_t *out);
  bool ReadUInt32(uint32_t *out);
  bool ReadBytes(char *out, size_t length);
  // Appends `length` bytes to `out`.
  bool ReadString(std::string *out, size_t length);
  // Skips `length` unread bytes.
  bool Consume(size_t length);

  void WriteUInt8(uint8_t value);
  void WriteUInt16(uint16_t value);
  void WriteUInt32(uint32_t value);
  void WriteBytes(const char *data, size_t length);
  // The characters only: no terminator, no length.
  void WriteString(const std::string &text);

  // Replaces the array: growth takes at least half as much again, a smaller size shrinks it
  // (dropping unread bytes beyond it). Consumed bytes are dropped; the read position becomes 0.
  void Resize(size_t size);

private:
  void Init(const char *bytes, size_t length, int byte_order);
  void MakeRoom(size_t count);
  bool IsHostOrder() const { return byte_order_ != ORDER_NETWORK; }

  std::unique_ptr<char[]> bytes_;
  size_t size_ = 0;
  size_t start_ = 0;
  size_t end_ = 0;
  int byte_order_ = ORDER_NETWORK;
};

} // namespace talk_base

#endif // BASE_BYTE_BUFFER_H_
