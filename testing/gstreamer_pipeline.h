// gstreamer as a test peer: a gst-launch-1.0 pipeline run as a child process, and a wait for
// the UDP port it binds. The test's thread.
#ifndef TESTING_GSTREAMER_PIPELINE_H_
#define TESTING_GSTREAMER_PIPELINE_H_

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace talk_base {

// Empty when gst-launch-1.0 is installed, else the reason a test fails.
std::string GstreamerMissing();

// gst-launch-1.0 with `pipeline`; stopped with an end of stream (-e) on Stop.
class GstPipeline {
public:
  explicit GstPipeline(const std::string &pipeline);
  ~GstPipeline();
  GstPipeline(const GstPipeline &) = delete;
  GstPipeline &operator=(const GstPipeline &) = delete;

  // Exit status after an end of stream.
  int Stop();
  // Waits up to `timeout_ms` for the pipeline to end by itself; killed after that (-1).
  int Wait(int timeout_ms);

private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// Whether some socket listens on UDP `port` (from /proc/net/udp), waiting up to 10 s.
bool WaitForUdpPort(uint16_t port);

} // namespace talk_base

#endif // TESTING_GSTREAMER_PIPELINE_H_
