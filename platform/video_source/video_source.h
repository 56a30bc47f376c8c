// One capture device as the camera stand-ins see it: the formats it offers and a stream of
// pictures in one of them. Control calls come from one thread; pictures arrive on the source's
// own thread and are valid only during the call.
#ifndef PLATFORM_VIDEO_SOURCE_VIDEO_SOURCE_H_
#define PLATFORM_VIDEO_SOURCE_VIDEO_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/video_source/video_format.h"

namespace video_source {

struct VideoSample {
  const uint8_t *data = nullptr;
  size_t size = 0;
  VideoFormat format;
  // Monotonic capture time in microseconds.
  int64_t time_us = 0;
  // Pictures since the start, from 0.
  uint32_t sequence = 0;
};

using SampleSink = std::function<void(const VideoSample &)>;

class VideoSource {
public:
  virtual ~VideoSource() = default;

  virtual std::vector<VideoFormat> Formats() const = 0;
  // Starts delivery in `format` (one of Formats(), matched by size, rate and pixel format; the
  // rate may be any lower one). False with a reason when the device cannot start.
  virtual bool Start(const VideoFormat &format, SampleSink sink, std::string *error) = 0;
  // Returns after the last delivery has ended. Harmless when not started.
  virtual void Stop() = 0;
};

} // namespace video_source

#endif // PLATFORM_VIDEO_SOURCE_VIDEO_SOURCE_H_
