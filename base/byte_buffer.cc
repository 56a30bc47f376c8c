#include "base/byte_buffer.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace talk_base {

namespace {
constexpr size_t kDefaultSize = 4096;
} // namespace

ByteBuffer::ByteBuffer() { Init(nullptr, kDefaultSize, ORDER_NETWORK); }

ByteBuffer::ByteBuffer(int byte_order) { Init(nullptr, kDefaultSize, byte_order); }

ByteBuffer::ByteBuffer(const char *bytes, size_t length) { Init(bytes, length, ORDER_NETWORK); }

ByteBuffer::~ByteBuffer() = default;

void ByteBuffer::Init(const char *bytes, size_t length, int byte_order) {
  bytes_.reset(new char[length]);
  size_ = length;
  start_ = 0;
  end_ = 0;
  byte_order_ = byte_order;
  if (bytes != nullptr) {
    std::memcpy(bytes_.get(), bytes, length);
    end_ = length;
  }
}

bool ByteBuffer::ReadUInt8(uint8_t *out) {
  return out != nullptr && ReadBytes(reinterpret_cast<char *>(out), 1);
}

bool ByteBuffer::ReadUInt16(uint16_t *out) {
  uint16_t value;
  if (out == nullptr || !ReadBytes(reinterpret_cast<char *>(&value), sizeof(value)))
    return false;
  *out = IsHostOrder() ? value : ntohs(value);
  return true;
}

bool ByteBuffer::ReadUInt32(uint32_t *out) {
  uint32_t value;
  if (out == nullptr || !ReadBytes(reinterpret_cast<char *>(&value), sizeof(value)))
    return false;
  *out = IsHostOrder() ? value : ntohl(value);
  return true;
}

bool ByteBuffer::ReadBytes(char *out, size_t length) {
  if (length > Length() || (out == nullptr && length > 0))
    return false;
  if (length > 0)
    std::memcpy(out, Data(), length);
  start_ += length;
  return true;
}

bool ByteBuffer::ReadString(std::string *out, size_t length) {
  if (out == nullptr || length > Length())
    return false;
  out->append(Data(), length);
  start_ += length;
  return true;
}

bool ByteBuffer::Consume(size_t length) {
  if (length > Length())
    return false;
  start_ += length;
  return true;
}

void ByteBuffer::WriteUInt8(uint8_t value) { WriteBytes(reinterpret_cast<const char *>(&value), 1); }

void ByteBuffer::WriteUInt16(uint16_t value) {
  uint16_t ordered = IsHostOrder() ? value : htons(value);
  WriteBytes(reinterpret_cast<const char *>(&ordered), sizeof(ordered));
}

void ByteBuffer::WriteUInt32(uint32_t value) {
  uint32_t ordered = IsHostOrder() ? value : htonl(value);
  WriteBytes(reinterpret_cast<const char *>(&ordered), sizeof(ordered));
}

void ByteBuffer::WriteBytes(const char *data, size_t length) {
  if (length == 0)
    return;
  MakeRoom(length);
  std::memcpy(bytes_.get() + end_, data, length);
  end_ += length;
}

void ByteBuffer::WriteString(const std::string &text) { WriteBytes(text.data(), text.size()); }

void ByteBuffer::MakeRoom(size_t count) {
  if (Capacity() < Length() + count)
    Resize(Length() + count);
}

void ByteBuffer::Resize(size_t size) {
  size_t new_size = size > size_ ? std::max(size, size_ * 3 / 2) : size;
  std::unique_ptr<char[]> new_bytes(new char[new_size]);
  size_t kept = std::min(Length(), new_size);
  if (kept > 0)
    std::memcpy(new_bytes.get(), Data(), kept);
  bytes_ = std::move(new_bytes);
  size_ = new_size;
  start_ = 0;
  end_ = kept;
}

} // namespace talk_base
