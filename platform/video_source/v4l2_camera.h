// A V4L2 capture device: its formats from the driver's format, size and interval lists (those
// with a raw type the capture code knows), and memory-mapped streaming on a thread of its own.
// RGB24 pictures leave bottom-up; short buffers are dropped; a device that fails or vanishes
// while streaming ends the delivery.
#ifndef PLATFORM_VIDEO_SOURCE_V4L2_CAMERA_H_
#define PLATFORM_VIDEO_SOURCE_V4L2_CAMERA_H_

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/video_source/v4l2_io.h"
#include "platform/video_source/video_source.h"

namespace video_source {

class V4l2Camera : public VideoSource {
public:
  // The device's card name, or empty when `path` is not a streaming capture device.
  static std::string ProbeName(V4l2Io &io, const std::string &path);

  V4l2Camera(V4l2Io &io, std::string path);
  ~V4l2Camera() override;

  std::vector<VideoFormat> Formats() const override;
  bool Start(const VideoFormat &format, SampleSink sink, std::string *error) override;
  void Stop() override;

  // Pictures dropped because the driver filled less than the format needs.
  int short_buffers() const { return short_buffers_.load(); }

private:
  struct Buffer {
    void *address = nullptr;
    size_t length = 0;
  };
  void Run(VideoFormat format, size_t bytes_per_line, SampleSink sink);
  void ReleaseBuffers();

  V4l2Io &io_;
  const std::string path_;
  int fd_ = -1;
  std::vector<Buffer> buffers_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> short_buffers_{0};
  std::thread thread_;
};

} // namespace video_source

#endif // PLATFORM_VIDEO_SOURCE_V4L2_CAMERA_H_
