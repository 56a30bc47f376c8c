/*
 * Converts an I420 picture with arbitrary strides into one tightly packed buffer, leaving the
 * pixel work to libyuv. Each case derives plane offsets and row lengths from the size alone, with
 * chroma dimensions rounded up for odd sizes. The result is true when libyuv reports 0.
 */
#include "platform/video_source/picture_packing.h"

#include <cstring>

#include <libyuv.h>

namespace video_source {

bool PackFromI420(const I420Planes &source, int width, int height, PixelFormat format,
                  uint8_t *destination) {
  const int chroma_width = (width + 1) / 2;
  const int chroma_height = (height + 1) / 2;
  switch (format) {
  case PixelFormat::kI420: {
    // The planes follow each other without gaps: a 5x3 picture has 15 luma bytes, then 6 for U and
    // 6 for V.
    uint8_t *u = destination + width * height;
    uint8_t *v = u + chroma_width * chroma_height;
    return libyuv::I420Copy(source.y, source.y_stride, source.u, source.uv_stride, source.v,
                            source.uv_stride, destination, width, u, chroma_width, v, chroma_width,
                            width, height) == 0;
  }
  case PixelFormat::kNV12:
    return libyuv::I420ToNV12(source.y, source.y_stride, source.u, source.uv_stride, source.v,
                              source.uv_stride, destination, width, destination + width * height,
                              chroma_width * 2, width, height) == 0;
  case PixelFormat::kYUY2:
    // Four bytes per pixel pair, with an odd last pixel taking a whole pair.
    return libyuv::I420ToYUY2(source.y, source.y_stride, source.u, source.uv_stride, source.v,
                              source.uv_stride, destination, chroma_width * 4, width, height) == 0;
  case PixelFormat::kUYVY:
    return libyuv::I420ToUYVY(source.y, source.y_stride, source.u, source.uv_stride, source.v,
                              source.uv_stride, destination, chroma_width * 4, width, height) == 0;
  case PixelFormat::kRGB24:
    // A negative height writes the rows bottom-up.
    return libyuv::I420ToRGB24(source.y, source.y_stride, source.u, source.uv_stride, source.v,
                               source.uv_stride, destination, width * 3, width, -height) == 0;
  case PixelFormat::kMJPEG:
    return false;
  }
  return false;
}

} // namespace video_source
