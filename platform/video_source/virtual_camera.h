// A camera without hardware: plays the moving test pattern, or the pictures of a Y4M file over
// and over, in I420, YUY2, NV12 or RGB24 at its own pace on a thread of its own. A Y4M file that
// cannot be read leaves a camera with no formats, which fails to start; a damaged picture met
// while playing ends the delivery, as an unplugged camera would.
#ifndef PLATFORM_VIDEO_SOURCE_VIRTUAL_CAMERA_H_
#define PLATFORM_VIDEO_SOURCE_VIRTUAL_CAMERA_H_

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/video_source/video_source.h"
#include "platform/video_source/y4m_reader.h"

namespace video_source {

class VirtualCamera : public VideoSource {
public:
  // The test pattern at each of `sizes` (empty: 320x240 and 640x480 at 30 fps, 1280x720 at 15)
  // in each of `pixel_formats` (empty: I420, YUY2, NV12 and RGB24). An MJPEG format is listed
  // but its pictures are never produced.
  static std::unique_ptr<VirtualCamera> CreatePattern(std::vector<PixelFormat> pixel_formats = {},
                                                      std::vector<PatternSize> sizes = {});
  // The file's pictures at the file's size and rate; the reason it cannot be used in
  // open_error().
  static std::unique_ptr<VirtualCamera> CreateFromY4m(const std::string &path,
                                                      std::vector<PixelFormat> pixel_formats = {});

  ~VirtualCamera() override;

  std::vector<VideoFormat> Formats() const override { return formats_; }
  bool Start(const VideoFormat &format, SampleSink sink, std::string *error) override;
  void Stop() override;

  const std::string &open_error() const { return open_error_; }

private:
  VirtualCamera() = default;
  void Run(VideoFormat format, int fps, SampleSink sink);
  // Fills the I420 picture for frame `sequence`; false when the file's pictures end in damage.
  bool NextPicture(uint32_t sequence, const VideoFormat &format, std::vector<uint8_t> *i420);

  std::vector<VideoFormat> formats_;
  std::string y4m_path_;
  std::unique_ptr<Y4mReader> reader_;
  std::string open_error_;

  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

} // namespace video_source

#endif // PLATFORM_VIDEO_SOURCE_VIRTUAL_CAMERA_H_
