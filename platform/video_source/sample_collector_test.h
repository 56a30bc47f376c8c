// What the source tests share: a format of a size, rate and pixel format, and a collector of the
// pictures a source delivers, turned back into I420.
#ifndef PLATFORM_VIDEO_SOURCE_SAMPLE_COLLECTOR_TEST_H_
#define PLATFORM_VIDEO_SOURCE_SAMPLE_COLLECTOR_TEST_H_

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <libyuv.h>

#include "platform/video_source/video_source.h"

namespace video_source {

// Leaves the list of rates as VideoFormat initialises it.
inline VideoFormat FormatOf(int width, int height, int fps, PixelFormat pixel_format) {
  VideoFormat format;
  format.width = width;
  format.height = height;
  format.fps = fps;
  format.pixel_format = pixel_format;
  return format;
}

// Owns its pixels, so it outlives the sample. The size field is the byte count as delivered, not
// the length of the I420 copy.
struct CollectedPicture {
  VideoFormat format;
  uint32_t sequence;
  size_t size;
  std::vector<uint8_t> i420;
};

class SampleCollector {
public:
  SampleSink Sink() {
    // The callback holds a plain pointer to this collector, which must outlive the source's use of
    // it.
    return [this](const VideoSample &sample) {
      // Converted during the call, because a source may reuse the sample's memory afterwards, and
      // before locking, so waiting tests are not held up.
      CollectedPicture picture{sample.format, sample.sequence, sample.size, ToI420(sample)};
      std::lock_guard<std::mutex> hold(lock_);
      pictures_.push_back(std::move(picture));
      arrived_.notify_all();
    };
  }

  // False when fewer than `count` pictures came within two seconds.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> hold(lock_);
    // Counts all pictures since construction, so a second wait needs a higher count than the
    // first. The predicate also covers pictures that arrived before the call.
    return arrived_.wait_for(hold, std::chrono::seconds(2),
                             [&] { return pictures_.size() >= count; });
  }

  std::vector<CollectedPicture> Pictures() {
    std::lock_guard<std::mutex> hold(lock_);
    // Returns a copy, since the source's thread may still be appending.
    return pictures_;
  }

  static std::vector<uint8_t> ToI420(const VideoSample &sample) {
    const int w = sample.format.width;
    const int h = sample.format.height;
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    // Luma plus two chroma planes rounded up: 5x3 needs 15 + 2 * 6 = 27 bytes.
    std::vector<uint8_t> out(static_cast<size_t>(w * h + 2 * cw * ch));
    uint8_t *y = out.data();
    uint8_t *u = y + w * h;
    uint8_t *v = u + cw * ch;
    const uint8_t *in = sample.data;
    switch (sample.format.pixel_format) {
    case PixelFormat::kI420:
      // Already in the target layout; the sample must hold at least out.size() bytes.
      out.assign(in, in + out.size());
      break;
    case PixelFormat::kNV12:
      libyuv::NV12ToI420(in, w, in + w * h, cw * 2, y, w, u, cw, v, cw, w, h);
      break;
    case PixelFormat::kYUY2:
      libyuv::YUY2ToI420(in, cw * 4, y, w, u, cw, v, cw, w, h);
      break;
    case PixelFormat::kUYVY:
      libyuv::UYVYToI420(in, cw * 4, y, w, u, cw, v, cw, w, h);
      break;
    case PixelFormat::kRGB24:
      // The rows arrive bottom-up, and the negative height turns them upright.
      libyuv::RGB24ToI420(in, w * 3, y, w, u, cw, v, cw, w, -h);
      break;
    case PixelFormat::kMJPEG:
      // Compressed pictures are not decoded: they are collected with an empty i420.
      out.clear();
      break;
    }
    return out;
  }

private:
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<CollectedPicture> pictures_;
};

} // namespace video_source

#endif // PLATFORM_VIDEO_SOURCE_SAMPLE_COLLECTOR_TEST_H_
