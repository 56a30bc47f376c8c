#include "platform/video_source/video_format.h"

namespace video_source {

bool operator==(const VideoFormat &a, const VideoFormat &b) {
  return a.width == b.width && a.height == b.height && a.fps == b.fps &&
         a.pixel_format == b.pixel_format;
}

size_t PictureBytes(PixelFormat format, int width, int height) {
  if (width <= 0 || height <= 0)
    return 0;
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  const size_t chroma = ((w + 1) / 2) * ((h + 1) / 2);
  switch (format) {
  case PixelFormat::kI420:
  case PixelFormat::kNV12:
    return w * h + 2 * chroma;
  case PixelFormat::kYUY2:
  case PixelFormat::kUYVY:
    return ((w + 1) / 2) * 4 * h;
  case PixelFormat::kRGB24:
    return w * 3 * h;
  case PixelFormat::kMJPEG:
    return 0;
  }
  return 0;
}

const char *PixelFormatName(PixelFormat format) {
  switch (format) {
  case PixelFormat::kI420:
    return "I420";
  case PixelFormat::kYUY2:
    return "YUY2";
  case PixelFormat::kUYVY:
    return "UYVY";
  case PixelFormat::kNV12:
    return "NV12";
  case PixelFormat::kRGB24:
    return "RGB24";
  case PixelFormat::kMJPEG:
    return "MJPEG";
  }
  return "?";
}

} // namespace video_source
