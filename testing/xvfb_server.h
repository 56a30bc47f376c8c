// A virtual X server for a test: Xvfb on a display number it picks itself, one screen of the
// given size, ready when it has reported its number, stopped (and reaped) in the destructor.
// Test thread only.
#ifndef TESTING_XVFB_SERVER_H_
#define TESTING_XVFB_SERVER_H_

#include <sys/types.h>

#include <string>

namespace talk_base {

class XvfbServer {
public:
  XvfbServer() = default;
  XvfbServer(const XvfbServer &) = delete;
  XvfbServer &operator=(const XvfbServer &) = delete;
  ~XvfbServer();

  static bool Available();
  // False when Xvfb is missing or does not come up within ten seconds.
  bool Start(int width, int height);
  void Stop();
  // ":N", for DISPLAY.
  const std::string &display() const { return display_; }

private:
  pid_t pid_ = -1;
  std::string display_;
};

} // namespace talk_base

#endif // TESTING_XVFB_SERVER_H_
