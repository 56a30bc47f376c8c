#include "video/coding/video_frame.h"

#include <cstring>
#include <new>
#include <utility>

namespace webrtc {
namespace {

constexpr uintptr_t kAlignment = 128;

} // namespace

int32_t CalcBufferSize(int32_t type, uint32_t width, uint32_t height) {
  int64_t bits_per_pixel = 12;
  switch (type) {
  case kVideoRGB24:
    bits_per_pixel = 24;
    break;
  case kVideoARGB:
    bits_per_pixel = 32;
    break;
  case kVideoARGB4444:
  case kVideoRGB565:
  case kVideoARGB1555:
  case kVideoYUY2:
  case kVideoUYVY:
    bits_per_pixel = 16;
    break;
  case kVideoMJPEG:
    return -1;
  default:
    if (type < kVideoI420 || type > kVideoNV12)
      return -1;
  }
  return static_cast<int32_t>(int64_t{width} * height * bits_per_pixel / 8);
}

uint32_t I420BufferSize(uint32_t width, uint32_t height) { return width * height * 12 / 8; }

VideoFrame::VideoFrame(int32_t type) : video_type(type) {}

VideoFrame::~VideoFrame() { delete[] buffer_allocation; }

VideoFrame::VideoFrame(const VideoFrame &other) { CopyFrame(other); }

VideoFrame &VideoFrame::operator=(const VideoFrame &other) {
  if (this != &other)
    CopyFrame(other);
  return *this;
}

VideoFrame::VideoFrame(VideoFrame &&other) noexcept { SwapFrame(other); }

VideoFrame &VideoFrame::operator=(VideoFrame &&other) noexcept {
  if (this != &other)
    SwapFrame(other);
  return *this;
}

int32_t VideoFrame::VerifyAndAllocate(uint32_t size) {
  if (size == 0)
    return -1;
  if (capacity >= size)
    return 0;
  delete[] buffer_allocation;
  buffer_allocation = new (std::nothrow) uint8_t[size_t{size} + kAlignment - 1];
  if (buffer_allocation == nullptr) {
    buffer = nullptr;
    capacity = 0;
    return -1;
  }
  const uintptr_t raw = reinterpret_cast<uintptr_t>(buffer_allocation);
  buffer = buffer_allocation + ((kAlignment - raw % kAlignment) % kAlignment);
  capacity = size;
  return 0;
}

int32_t VideoFrame::SetLength(uint32_t new_length) {
  if (new_length > capacity)
    return -1;
  length = new_length;
  return 0;
}

int32_t VideoFrame::CopyBuffer(uint32_t size, const uint8_t *bytes) {
  if (size > capacity && VerifyAndAllocate(size) != 0)
    return -1;
  if (size > 0 && buffer != nullptr && bytes != nullptr)
    std::memcpy(buffer, bytes, size);
  length = size;
  return 0;
}

int32_t VideoFrame::CopyFrame(const VideoFrame &other) {
  if (other.length > capacity && VerifyAndAllocate(other.length) != 0)
    return -1;
  if (other.length > 0 && other.buffer != nullptr)
    std::memcpy(buffer, other.buffer, other.length);
  length = other.length;
  CopyAttributes(other);
  native_handle = other.native_handle;
  return 0;
}

bool VideoFrame::CopyAttributes(const VideoFrame &other) {
  timestamp = other.timestamp;
  width = other.width;
  height = other.height;
  time_ms = other.time_ms;
  rotation = other.rotation;
  device_rotation = other.device_rotation;
  video_type = other.video_type;
  source_kind = other.source_kind;
  preview_only = other.preview_only;
  screen_content = other.screen_content;
  return true;
}

int32_t VideoFrame::SwapFrame(VideoFrame &other) {
  std::swap(buffer_allocation, other.buffer_allocation);
  std::swap(buffer, other.buffer);
  std::swap(capacity, other.capacity);
  std::swap(length, other.length);
  std::swap(timestamp, other.timestamp);
  std::swap(width, other.width);
  std::swap(height, other.height);
  std::swap(time_ms, other.time_ms);
  std::swap(rotation, other.rotation);
  std::swap(device_rotation, other.device_rotation);
  std::swap(video_type, other.video_type);
  std::swap(source_kind, other.source_kind);
  std::swap(preview_only, other.preview_only);
  std::swap(screen_content, other.screen_content);
  std::swap(native_handle, other.native_handle);
  return 0;
}

bool VideoFrame::AllocateForNativeHandle() {
  if (native_handle == nullptr)
    return true;
  VerifyAndAllocate(I420BufferSize(width, height));
  return false;
}

int32_t VideoFrame::MakeGrayscale() {
  if (native_handle != nullptr)
    return -1;
  const uint32_t luma = width * height;
  const uint32_t chroma = luma / 2;
  // Never past the held picture, whatever its claimed size.
  if (buffer != nullptr && luma + chroma <= capacity)
    std::memset(buffer + luma, 128, chroma);
  return 0;
}

} // namespace webrtc
