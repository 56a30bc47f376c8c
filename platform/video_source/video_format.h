// The picture formats the video sources deliver and the sizes of their pictures. Plain values,
// any thread.
#ifndef PLATFORM_VIDEO_SOURCE_VIDEO_FORMAT_H_
#define PLATFORM_VIDEO_SOURCE_VIDEO_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace video_source {

enum class PixelFormat {
  kI420,
  kYUY2,
  kUYVY,
  kNV12,
  // Three bytes per pixel in B, G, R order; the sources hand the rows bottom-up.
  kRGB24,
  kMJPEG,
};

struct VideoFormat {
  int width = 0;
  int height = 0;
  // Highest rate the format runs at.
  int fps = 0;
  PixelFormat pixel_format = PixelFormat::kI420;
  // Every rate the device offers at this size, highest first; empty when only `fps` is known.
  std::vector<int> rates;
};

bool operator==(const VideoFormat &a, const VideoFormat &b);

// A size and rate a virtual pattern camera offers.
struct PatternSize {
  int width = 0;
  int height = 0;
  int fps = 0;
};

// Bytes of one tightly packed picture; 0 for MJPEG, whose pictures vary in size.
size_t PictureBytes(PixelFormat format, int width, int height);

// Text for messages: "I420", "YUY2", ...
const char *PixelFormatName(PixelFormat format);

} // namespace video_source

#endif // PLATFORM_VIDEO_SOURCE_VIDEO_FORMAT_H_
