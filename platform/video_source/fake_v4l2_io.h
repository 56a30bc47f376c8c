// A scripted V4L2 device for the camera's tests: the formats, sizes and intervals it lists, the
// bytes each dequeued buffer claims to hold, and the moment it vanishes. Any thread.
#ifndef PLATFORM_VIDEO_SOURCE_FAKE_V4L2_IO_H_
#define PLATFORM_VIDEO_SOURCE_FAKE_V4L2_IO_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/video_source/v4l2_io.h"

namespace video_source {

class FakeV4l2Io : public V4l2Io {
public:
  struct Size {
    uint32_t width, height;
    // Frame intervals as (numerator, denominator) seconds.
    std::vector<std::pair<uint32_t, uint32_t>> intervals;
  };
  struct Format {
    uint32_t fourcc;
    std::vector<Size> sizes;
  };

  // Script, set before use.
  std::string path = "/dev/video0";
  std::string card = "Fake Camera";
  bool streaming_capture = true;
  std::vector<Format> formats;
  // Extra bytes at the end of every row.
  uint32_t row_padding = 0;
  // bytesused of the dequeued buffers in order; 0 or past the end = the full picture.
  std::vector<uint32_t> bytes_used;
  // Pictures dequeued before the device vanishes; -1 = never.
  int vanish_after = -1;

  // Observations.
  int open_descriptors() const;
  int mapped_buffers() const;
  uint32_t requested_fps() const;
  int pictures_dequeued() const;

  // Every row r of a picture holds the byte r & 0xff; planes follow each other.
  static uint8_t RowByte(int row) { return static_cast<uint8_t>(row & 0xff); }

  int Open(const char *path) override;
  void Close(int fd) override;
  int Ioctl(int fd, unsigned long request, void *argument) override;
  void *Mmap(size_t length, int fd, int64_t offset) override;
  void Munmap(void *address, size_t length) override;
  int WaitReadable(int fd, int timeout_ms) override;

private:
  int IoctlLocked(unsigned long request, void *argument);
  void FillPicture(std::vector<uint8_t> *buffer) const;

  mutable std::mutex lock_;
  int open_ = 0;
  int mapped_ = 0;
  uint32_t width_ = 0, height_ = 0, fourcc_ = 0, bytes_per_line_ = 0, size_image_ = 0;
  uint32_t fps_ = 0;
  bool streaming_ = false;
  std::vector<std::vector<uint8_t>> buffers_;
  std::deque<uint32_t> queued_;
  int dequeued_ = 0;
};

} // namespace video_source

#endif // PLATFORM_VIDEO_SOURCE_FAKE_V4L2_IO_H_
