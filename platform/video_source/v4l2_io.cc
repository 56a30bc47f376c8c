/*
 * Passes the camera's device calls on to Linux through one object without data members, which
 * System() creates on first use and hands out by reference.
 */
#include "platform/video_source/v4l2_io.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace video_source {
namespace {

class SystemV4l2Io : public V4l2Io {
public:
  // O_NONBLOCK makes dequeuing from an empty queue fail at once, which leaves the waiting to
  // WaitReadable and its timeout.
  int Open(const char *path) override { return ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC); }
  void Close(int fd) override { ::close(fd); }
  int Ioctl(int fd, unsigned long request, void *argument) override {
    int result;
    do {
      result = ::ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
  }
  void *Mmap(size_t length, int fd, int64_t offset) override {
    void *address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
    return address == MAP_FAILED ? nullptr : address;
  }
  void Munmap(void *address, size_t length) override { ::munmap(address, length); }
  int WaitReadable(int fd, int timeout_ms) override {
    pollfd entry{fd, POLLIN, 0};
    const int result = ::poll(&entry, 1, timeout_ms);
    // poll reports these flags unasked and with a positive result, so without this test a lost
    // device would look like a ready buffer.
    if (result > 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)))
      return -1;
    // An interrupted wait counts as a timeout, not as a lost device.
    if (result < 0 && errno == EINTR)
      return 0;
    return result;
  }
};

} // namespace

V4l2Io &V4l2Io::System() {
  static SystemV4l2Io io;
  return io;
}

} // namespace video_source
