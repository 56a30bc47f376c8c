#include "base/memory_stream_base.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace talk_base {

StreamResult MemoryStreamBase::Read(void *buffer, size_t length, size_t *read, int *) {
  if (position_ >= data_length_)
    return SR_EOS;
  size_t count = std::min(length, data_length_ - position_);
  std::memcpy(buffer, buffer_ + position_, count);
  position_ += count;
  if (read != nullptr)
    *read = count;
  return SR_SUCCESS;
}

StreamResult MemoryStreamBase::Write(const void *data, size_t length, size_t *written, int *error) {
  size_t room = capacity_ - position_;
  if (room == 0) {
    constexpr size_t kMax = std::numeric_limits<size_t>::max();
    // A length this large cannot be held; growing would wrap around.
    if (length > kMax - position_ - 256 || capacity_ > kMax / 2) {
      if (error != nullptr)
        *error = ENOMEM;
      return SR_ERROR;
    }
    size_t capacity = std::max(((position_ + length) | 0xFF) + 1, 2 * capacity_);
    StreamResult result = GrowTo(capacity, error);
    if (result != SR_SUCCESS)
      return result;
    room = capacity_ - position_;
  }
  size_t count = std::min(length, room);
  if (count > 0)
    std::memcpy(buffer_ + position_, data, count);
  position_ += count;
  data_length_ = std::max(data_length_, position_);
  if (written != nullptr)
    *written = count;
  return SR_SUCCESS;
}

const void *MemoryStreamBase::ReadView(size_t *length) {
  if (position_ >= data_length_) {
    *length = 0;
    return nullptr;
  }
  *length = data_length_ - position_;
  return buffer_ + position_;
}

void MemoryStreamBase::ConsumeRead(size_t used) {
  position_ = used > data_length_ - position_ ? data_length_ : position_ + used;
}

bool MemoryStreamBase::Seek(size_t position) {
  if (position > data_length_)
    return false;
  position_ = position;
  return true;
}

bool MemoryStreamBase::Tell(size_t *position) const {
  if (position != nullptr)
    *position = position_;
  return true;
}

bool MemoryStreamBase::GetSize(size_t *size) const {
  if (size != nullptr)
    *size = data_length_;
  return true;
}

bool MemoryStreamBase::GetReadable(size_t *size) const {
  if (size != nullptr)
    *size = data_length_ - position_;
  return true;
}

bool MemoryStreamBase::Reserve(size_t size) { return GrowTo(size, nullptr) == SR_SUCCESS; }

} // namespace talk_base
