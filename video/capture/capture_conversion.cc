/*
 * Turns captured pictures of several pixel formats into tightly packed I420 through libyuv. A raw
 * type is first mapped to a VideoType, which then selects the conversion. Unknown types and those
 * without a conversion end in -1.
 */
#include "video/capture/capture_conversion.h"

#include <utility>

#include <libyuv.h>

namespace webrtc {
namespace {

struct RawTypeMapping {
  int32_t raw_type;
  VideoType video_type;
};
constexpr RawTypeMapping kRawTypes[] = {
    {kRawI420, kVideoI420},         {kRawYV12, kVideoYV12},     {kRawYUY2, kVideoYUY2},
    {kRawUYVY, kVideoUYVY},         {kRawIYUV, kVideoIYUV},     {kRawARGB, kVideoARGB},
    {kRawRGB24, kVideoRGB24},       {kRawRGB565, kVideoRGB565}, {kRawARGB4444, kVideoARGB4444},
    {kRawARGB1555, kVideoARGB1555}, {kRawNV12, kVideoNV12},     {kRawNV21, kVideoNV21},
    {kRawBGRA, kVideoBGRA},
};

// A stride of zero or less means rows without padding: a 640-pixel YUY2 row is then 640 * 2 = 1280
// bytes.
int PackedStride(const CaptureFrameDescription &picture, int bytes_per_pixel) {
  return picture.stride > 0 ? picture.stride : picture.width * bytes_per_pixel;
}

} // namespace

VideoType VideoTypeOfRawType(int32_t raw_type) {
  for (const RawTypeMapping &mapping : kRawTypes)
    if (mapping.raw_type == raw_type)
      return mapping.video_type;
  return kVideoUnknown;
}

// Returns libyuv's result, 0 on success. `destination` must hold the luma plane and both chroma
// planes, with odd sizes rounded up: a 5x3 picture needs 15 + 6 + 6 = 27 bytes, with U at 15 and V
// at 21.
int ConvertCapturedPicture(VideoType type, const CaptureFrameDescription &picture,
                           uint8_t *destination) {
  const int width = picture.width;
  const int height = picture.height;
  if (picture.data == nullptr || width <= 0 || height <= 0)
    return -1;
  const int chroma_width = (width + 1) / 2;
  uint8_t *y = destination;
  uint8_t *u = y + width * height;
  uint8_t *v = u + chroma_width * ((height + 1) / 2);
  const uint8_t *source = picture.data;
  const int stride = picture.stride > 0 ? picture.stride : width;
  switch (type) {
  case kVideoI420:
  case kVideoIYUV:
  case kVideoYV12: {
    const int chroma_stride = (stride + 1) / 2;
    const uint8_t *first_chroma = source + stride * height;
    const uint8_t *second_chroma = first_chroma + chroma_stride * ((height + 1) / 2);
    // YV12 stores V ahead of U, so the source pointers trade places.
    if (type == kVideoYV12)
      std::swap(first_chroma, second_chroma);
    return libyuv::I420Copy(source, stride, first_chroma, chroma_stride, second_chroma,
                            chroma_stride, y, width, u, chroma_width, v, chroma_width, width,
                            height);
  }
  case kVideoNV12:
  case kVideoNV21: {
    // Without a separate second plane, the interleaved chroma follows directly after `height` luma
    // rows.
    const uint8_t *chroma =
        picture.secondPlane != nullptr ? picture.secondPlane : source + stride * height;
    const int chroma_stride = picture.secondStride > 0 ? picture.secondStride : stride;
    // NV21 interleaves V first, so swapping the destinations lets the NV12 routine serve both.
    if (type == kVideoNV21)
      std::swap(u, v);
    return libyuv::NV12ToI420(source, stride, chroma, chroma_stride, y, width, u, chroma_width, v,
                              chroma_width, width, height);
  }
  case kVideoYUY2:
    return libyuv::YUY2ToI420(source, PackedStride(picture, 2), y, width, u, chroma_width, v,
                              chroma_width, width, height);
  case kVideoUYVY:
    return libyuv::UYVYToI420(source, PackedStride(picture, 2), y, width, u, chroma_width, v,
                              chroma_width, width, height);
  // The negative height makes libyuv read the rows from last to first, so this format comes out
  // flipped vertically relative to its source.
  case kVideoRGB24:
    return libyuv::RGB24ToI420(source, PackedStride(picture, 3), y, width, u, chroma_width, v,
                               chroma_width, width, -height);
  // libyuv's ARGB means the bytes B, G, R, A in memory on little-endian machines; both types are
  // read in that order.
  case kVideoARGB:
  case kVideoBGRA:
    return libyuv::ARGBToI420(source, PackedStride(picture, 4), y, width, u, chroma_width, v,
                              chroma_width, width, height);
  default:
    return -1;
  }
}

} // namespace webrtc
