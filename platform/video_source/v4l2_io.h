// The system calls the V4L2 camera makes, behind one seam so that a scripted device can stand in
// for the kernel's. Any thread; the system one keeps no state.
#ifndef PLATFORM_VIDEO_SOURCE_V4L2_IO_H_
#define PLATFORM_VIDEO_SOURCE_V4L2_IO_H_

#include <cstddef>
#include <cstdint>

namespace video_source {

class V4l2Io {
public:
  virtual ~V4l2Io() = default;
  // The results and errno of the system calls of the same names.
  virtual int Open(const char *path) = 0;
  virtual void Close(int fd) = 0;
  virtual int Ioctl(int fd, unsigned long request, void *argument) = 0;
  virtual void *Mmap(size_t length, int fd, int64_t offset) = 0;
  virtual void Munmap(void *address, size_t length) = 0;
  // > 0 when a buffer is ready, 0 on timeout, < 0 when the device is gone or failed.
  virtual int WaitReadable(int fd, int timeout_ms) = 0;

  // The kernel's.
  static V4l2Io &System();
};

} // namespace video_source

#endif // PLATFORM_VIDEO_SOURCE_V4L2_IO_H_
