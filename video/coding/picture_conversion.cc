/*
 * Turns captured pictures of several pixel layouts into one I420 buffer, and tightly packed I420
 * into RGB565. ConvertToI420 first settles the strides and places the three destination planes,
 * then branches on the format: planar input is copied row by row, the other supported formats go
 * through libyuv. No state is kept, and no buffer length is passed in, so none can be checked.
 */
#include "video/coding/picture_conversion.h"

#include <libyuv/convert.h>
#include <libyuv/convert_from.h>

#include <cstring>
#include <utility>

#include "video/coding/video_frame.h"

namespace webrtc {
namespace {

void CopyPlane(const uint8_t *source, uint32_t source_stride, uint8_t *dest, uint32_t dest_stride,
               uint32_t width, uint32_t rows) {
  for (uint32_t row = 0; row < rows; ++row)
    std::memcpy(dest + row * dest_stride, source + row * source_stride, width);
}

} // namespace

int32_t ConvertToI420(int32_t type, const uint8_t *source, uint32_t width, uint32_t height,
                      uint8_t *dest, uint32_t source_stride, uint32_t dest_stride,
                      const uint8_t *uv_plane, uint32_t uv_stride, bool top_down) {
  if (source == nullptr || dest == nullptr || width == 0 || height == 0)
    return -1;
  if (source_stride == 0)
    source_stride = width;
  if (dest_stride == 0)
    dest_stride = width;
  const uint32_t dest_uv_stride = dest_stride / 2;
  uint8_t *y = dest;
  // At 640 x 480 with stride 640, U starts at byte 307200 and V 320 x 240 = 76800 bytes later, at
  // 384000.
  uint8_t *u = y + height * dest_stride;
  uint8_t *v = u + dest_uv_stride * (height / 2);
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  const int ys = static_cast<int>(dest_stride);
  const int uvs = static_cast<int>(dest_uv_stride);
  switch (type) {
  case kVideoI420:
  case kVideoIYUV:
  case kVideoYV12: {
    const uint32_t source_uv_stride = source_stride / 2;
    const uint8_t *first = source + height * source_stride;
    const uint8_t *second = first + source_uv_stride * (height / 2);
    // YV12 stores V before U; swapping the source pointers lets the copies below serve all three
    // formats.
    if (type == kVideoYV12)
      std::swap(first, second);
    CopyPlane(source, source_stride, y, dest_stride, width, height);
    CopyPlane(first, source_uv_stride, u, dest_uv_stride, width / 2, height / 2);
    CopyPlane(second, source_uv_stride, v, dest_uv_stride, width / 2, height / 2);
    return 0;
  }
  case kVideoRGB24:
    // libyuv reads a negative height as a picture stored bottom-up and flips it.
    return libyuv::RGB24ToI420(source, w * 3, y, ys, u, uvs, v, uvs, w, top_down ? h : -h);
  case kVideoARGB:
  case kVideoBGRA:
    return libyuv::ARGBToI420(source, w * 4, y, ys, u, uvs, v, uvs, w, h);
  case kVideoRGBA:
    // libyuv names these formats by the little-endian word: bytes R, G, B, A are its ABGR, and B,
    // G, R, A its ARGB.
    return libyuv::ABGRToI420(source, w * 4, y, ys, u, uvs, v, uvs, w, h);
  case kVideoYUY2:
    return libyuv::YUY2ToI420(source, w * 2, y, ys, u, uvs, v, uvs, w, h);
  case kVideoUYVY:
    return libyuv::UYVYToI420(source, w * 2, y, ys, u, uvs, v, uvs, w, h);
  case kVideoNV12:
  case kVideoNV21: {
    const uint8_t *chroma = uv_plane != nullptr ? uv_plane : source + height * source_stride;
    const int chroma_stride = static_cast<int>(uv_stride != 0 ? uv_stride : source_stride);
    // NV21 interleaves V first, so handing the outputs over in swapped order lets the NV12 routine
    // serve both.
    uint8_t *first = type == kVideoNV21 ? v : u;
    uint8_t *second = type == kVideoNV21 ? u : v;
    return libyuv::NV12ToI420(source, static_cast<int>(source_stride), chroma, chroma_stride, y, ys,
                              first, uvs, second, uvs, w, h);
  }
  default:
    return -1;
  }
}

int32_t ConvertI420To16bpp(const uint8_t *source, uint8_t *dest, uint32_t width, uint32_t height) {
  if (source == nullptr || dest == nullptr)
    return -1;
  const uint8_t *u = source + width * height;
  const uint8_t *v = u + (width / 2) * (height / 2);
  const int w = static_cast<int>(width);
  return libyuv::I420ToRGB565(source, w, u, w / 2, v, w / 2, dest, w * 2, w,
                              static_cast<int>(height));
}

} // namespace webrtc
