/*
 * Keeps raw pictures in aligned heap buffers and crops, rotates and scales them through libyuv.
 * Storage grows in VerifyAndAllocate, which copies, crops and rotations call for their
 * destination, while ScaleTo needs a destination that already has its size and buffer. The libyuv
 * operations check the source with HoldsPicture before reading its pixels. buffer_allocation owns
 * the memory and buffer is the aligned address inside it, so the two must change together.
 */
#include "video/coding/video_frame.h"

#include <libyuv/convert.h>
#include <libyuv/rotate.h>
#include <libyuv/scale.h>
#include <libyuv/video_common.h>

#include <cstring>
#include <new>
#include <utility>

#include "video/coding/picture_size.h"

namespace webrtc {
namespace {

constexpr uintptr_t kAlignment = 128;

} // namespace

// Types inside the range that the switch does not name count as 12 bits per pixel: 640 x 480 gives
// 460800 bytes.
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

// The new frame starts from the default member values, so the swap leaves the source empty.
VideoFrame::VideoFrame(VideoFrame &&other) noexcept { SwapFrame(other); }

// This frame's old buffer passes to `other`, which frees it when destroyed.
VideoFrame &VideoFrame::operator=(VideoFrame &&other) noexcept {
  if (this != &other)
    SwapFrame(other);
  return *this;
}

// A buffer that is already large enough is kept with its pixels; the length is left alone in
// either case.
int32_t VideoFrame::VerifyAndAllocate(uint32_t size) {
  if (size == 0)
    return -1;
  if (capacity >= size)
    return 0;
  delete[] buffer_allocation;
  // The extra 127 bytes leave room to move the start up to the next 128-byte boundary.
  buffer_allocation = new (std::nothrow) uint8_t[size_t{size} + kAlignment - 1];
  if (buffer_allocation == nullptr) {
    buffer = nullptr;
    capacity = 0;
    return -1;
  }
  // An address 16 past a boundary moves up by 112; one on a boundary moves by (128 - 0) % 128 = 0.
  const uintptr_t raw = reinterpret_cast<uintptr_t>(buffer_allocation);
  buffer = buffer_allocation + ((kAlignment - raw % kAlignment) % kAlignment);
  capacity = size;
  return 0;
}

// Never grows the buffer: a length past the capacity is refused and the old one stays.
int32_t VideoFrame::SetLength(uint32_t new_length) {
  if (new_length > capacity)
    return -1;
  length = new_length;
  return 0;
}

// A null `bytes` still makes room and sets the length, but copies nothing. Size 0 skips the
// allocation, which would refuse it, and just empties the frame.
int32_t VideoFrame::CopyBuffer(uint32_t size, const uint8_t *bytes) {
  if (size > capacity && VerifyAndAllocate(size) != 0)
    return -1;
  if (size > 0 && buffer != nullptr && bytes != nullptr)
    std::memcpy(buffer, bytes, size);
  length = size;
  return 0;
}

// Room is made for the other frame's length, not its capacity, so a copy can have a smaller buffer
// than its source.
int32_t VideoFrame::CopyFrame(const VideoFrame &other) {
  if (other.length > capacity && VerifyAndAllocate(other.length) != 0)
    return -1;
  if (other.length > 0 && other.buffer != nullptr)
    std::memcpy(buffer, other.buffer, other.length);
  length = other.length;
  CopyAttributes(other);
  // Only the pointer is copied, so both frames then refer to the same native object.
  native_handle = other.native_handle;
  return 0;
}

// Leaves out the buffer, its capacity and length, and the native handle. A new attribute has to be
// added both here and in SwapFrame, or copies and moves will disagree.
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
  arrived_resent = other.arrived_resent;
  rtp_time_ms = other.rtp_time_ms;
  return true;
}

// Both buffer pointers and the capacity trade places together, so each allocation keeps exactly
// one owner to delete it.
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
  std::swap(arrived_resent, other.arrived_resent);
  std::swap(rtp_time_ms, other.rtp_time_ms);
  std::swap(native_handle, other.native_handle);
  return 0;
}

// The result tells whether a native handle is set, not whether the allocation worked.
bool VideoFrame::AllocateForNativeHandle() {
  if (native_handle == nullptr)
    return true;
  VerifyAndAllocate(I420BufferSize(width, height));
  return false;
}

// Sets the chroma to 128, its neutral value, and leaves the luma: at 640 x 480 that is 153600
// bytes after the first 307200.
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

namespace {

// An I420 picture's three planes inside a frame's buffer, chroma stride half the luma stride
// (rounded up for odd widths).
struct Planes {
  uint8_t *y;
  uint8_t *u;
  uint8_t *v;
  int y_stride;
  int uv_stride;
};

// Rounds the chroma planes up, so an odd size needs more than I420BufferSize gives: 3 x 3 takes 9
// + 8 = 17 bytes against 13.
uint32_t RoundedI420Size(uint32_t width, uint32_t height) {
  return width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2);
}

// Checks nothing, so the buffer must already have room. For 5 x 3 the U plane starts at byte 15
// with stride 3, and V at 15 + 3 * 2 = 21.
Planes PlanesOf(uint8_t *buffer, uint32_t width, uint32_t height) {
  const uint32_t uv_stride = (width + 1) / 2;
  uint8_t *u = buffer + width * height;
  return {buffer, u, u + uv_stride * ((height + 1) / 2), static_cast<int>(width),
          static_cast<int>(uv_stride)};
}

// The fields are public and can be set apart from each other, so the length is tested against both
// the claimed size and the capacity.
bool HoldsPicture(const VideoFrame &frame) {
  return frame.buffer != nullptr && frame.width > 0 && frame.height > 0 &&
         frame.length >= RoundedI420Size(frame.width, frame.height) &&
         frame.length <= frame.capacity;
}

// Other angles fall back to no rotation, so callers test IsQuarterTurn first.
libyuv::RotationMode RotationModeOf(uint32_t angle) {
  switch (angle) {
  case 90:
    return libyuv::kRotate90;
  case 180:
    return libyuv::kRotate180;
  case 270:
    return libyuv::kRotate270;
  default:
    return libyuv::kRotate0;
  }
}

bool IsQuarterTurn(uint32_t angle) { return angle % 90 == 0 && angle < 360; }

constexpr int32_t kFitStretch = 0;
constexpr int32_t kFitCrop = 1;

} // namespace

// The destination is allocated before the source is checked, so its old pixels may be gone even
// when this returns false. With a native handle no pixels are written; only the attributes, size
// and length are set.
bool VideoFrame::CropCenter(VideoFrame &dest, uint32_t crop_width, uint32_t crop_height) const {
  const uint32_t size = I420BufferSize(crop_width, crop_height);
  if (dest.VerifyAndAllocate(size) != 0)
    return false;
  if (native_handle == nullptr) {
    if (!HoldsPicture(*this) || crop_width > width || crop_height > height)
      return false;
    Planes to = PlanesOf(dest.buffer, crop_width, crop_height);
    // A chroma sample covers two pixels each way, so the crop has to start on an even column and
    // row to keep colour and luma aligned.
    const int x = static_cast<int>(DownToEven((width - crop_width) / 2));
    const int y = static_cast<int>(DownToEven((height - crop_height) / 2));
    if (libyuv::ConvertToI420(buffer, length, to.y, to.y_stride, to.u, to.uv_stride, to.v,
                              to.uv_stride, x, y, static_cast<int>(width), static_cast<int>(height),
                              static_cast<int>(crop_width), static_cast<int>(crop_height),
                              libyuv::kRotate0, libyuv::FOURCC_I420) != 0)
      return false;
  }
  // Must come before the lines below, since it brings over the source's type and size.
  dest.CopyAttributes(*this);
  dest.video_type = kVideoI420;
  dest.width = crop_width;
  dest.height = crop_height;
  dest.length = size;
  return true;
}

// The destination's attributes, size and length are set before the angle and the source are
// checked, so after -1 they may describe a picture that was never written.
int32_t VideoFrame::Rotate(VideoFrame &dest, uint32_t angle) const {
  if (dest.VerifyAndAllocate(length) != 0)
    return -1;
  dest.CopyAttributes(*this);
  dest.length = length;
  if (angle == 90 || angle == 270) {
    dest.width = height;
    dest.height = width;
  }
  // Turning by 270 a picture with rotation 180 stores 450 % 360 = 90.
  dest.rotation = static_cast<uint16_t>((angle + rotation) % 360);
  if (!IsQuarterTurn(angle) || !HoldsPicture(*this))
    return -1;
  const Planes from = PlanesOf(buffer, width, height);
  // Uses the swapped size for the strides. The byte count is the same either way round, so the
  // source's length is enough room.
  const Planes to = PlanesOf(dest.buffer, dest.width, dest.height);
  return libyuv::I420Rotate(from.y, from.y_stride, from.u, from.uv_stride, from.v, from.uv_stride,
                            to.y, to.y_stride, to.u, to.uv_stride, to.v, to.uv_stride,
                            static_cast<int>(width), static_cast<int>(height),
                            RotationModeOf(angle));
}

int32_t VideoFrame::RotateToUpright(VideoFrame &dest) {
  dest.CopyAttributes(*this);
  if (native_handle != nullptr) {
    // The buffer is made in this frame, not in `dest`, which gets only the attributes.
    AllocateForNativeHandle();
    return -1;
  }
  uint32_t angle = FrameTotalRotation(*this);
  const bool camera = source_kind == kSourceCamera;
  // Read bottom-up and turned half a turn further: a camera picture shown mirrored.
  if (camera && (angle == 0 || angle == 180))
    angle = (angle + 180) % 360;
  if (!HoldsPicture(*this) || dest.VerifyAndAllocate(length) != 0 || !IsQuarterTurn(angle))
    return -1;
  dest.width = (angle == 90 || angle == 270) ? height : width;
  dest.height = (angle == 90 || angle == 270) ? width : height;
  const Planes from = PlanesOf(buffer, width, height);
  const Planes to = PlanesOf(dest.buffer, dest.width, dest.height);
  // A negative height makes libyuv read the source bottom-up. At 90 and 270 that flip before the
  // turn comes out as a left-right mirror; at 0 and 180 it takes the extra half turn added above.
  const int source_height = camera ? -static_cast<int>(height) : static_cast<int>(height);
  libyuv::I420Rotate(from.y, from.y_stride, from.u, from.uv_stride, from.v, from.uv_stride, to.y,
                     to.y_stride, to.u, to.uv_stride, to.v, to.uv_stride, static_cast<int>(width),
                     source_height, RotationModeOf(angle));
  // The turn is now in the pixels; a rotation left here would make FrameTotalRotation ask for it
  // again.
  dest.rotation = 0;
  dest.device_rotation = 0;
  dest.length = RoundedI420Size(width, height);
  return 0;
}

// The destination's width and height are inputs here, and its attributes stay its own.
int32_t VideoFrame::ScaleTo(VideoFrame &dest, int32_t filter, int32_t fit) const {
  static const libyuv::FilterMode kFilters[] = {libyuv::kFilterNone, libyuv::kFilterBilinear,
                                                libyuv::kFilterBox};
  if (filter < 0 || filter > 2 || (fit != kFitStretch && fit != kFitCrop))
    return -1;
  if (!HoldsPicture(*this) || dest.buffer == nullptr || dest.width == 0 || dest.height == 0 ||
      dest.capacity < RoundedI420Size(dest.width, dest.height))
    return -1;
  uint32_t used_width = width;
  uint32_t used_height = height;
  uint32_t offset_x = 0;
  uint32_t offset_y = 0;
  if (fit == kFitCrop) {
    // Tries the full source width first, then the full height if that is too tall. For 1280 x 720
    // into 640 x 640 the height would be 1280, so 720 x 720 is used from column 280.
    used_height = static_cast<uint32_t>(uint64_t{width} * dest.height / dest.width);
    if (used_height > height) {
      used_height = height;
      used_width = static_cast<uint32_t>(uint64_t{height} * dest.width / dest.height);
      if (used_width > width)
        return -1;
    }
    offset_y = DownToEven((height - used_height) / 2);
    offset_x = DownToEven((width - used_width) / 2);
    used_width = DownToEven(used_width);
    used_height = DownToEven(used_height);
    if (used_width == 0 || used_height == 0)
      return -1;
  }
  const Planes from = PlanesOf(buffer, width, height);
  const Planes to = PlanesOf(dest.buffer, dest.width, dest.height);
  // Chroma has half the resolution, so a luma offset of 280 columns is 140 here.
  const uint32_t chroma_offset = (offset_y / 2) * from.uv_stride + offset_x / 2;
  const int result = libyuv::I420Scale(
      from.y + offset_y * width + offset_x, from.y_stride, from.u + chroma_offset, from.uv_stride,
      from.v + chroma_offset, from.uv_stride, static_cast<int>(used_width),
      static_cast<int>(used_height), to.y, to.y_stride, to.u, to.uv_stride, to.v, to.uv_stride,
      static_cast<int>(dest.width), static_cast<int>(dest.height), kFilters[filter]);
  if (result == 0)
    dest.length = RoundedI420Size(dest.width, dest.height);
  return result;
}

// For a screen, device rotation 90 counts as 270; 0 counts as 360, which the final modulo folds
// back to 0.
uint32_t FrameTotalRotation(const VideoFrame &frame) {
  const uint32_t device = frame.source_kind == kSourceScreen ? 360u - frame.device_rotation % 360u
                                                             : frame.device_rotation;
  return (device + frame.rotation) % 360u;
}

} // namespace webrtc
