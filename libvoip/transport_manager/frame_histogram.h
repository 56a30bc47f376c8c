// The receive histograms of a peer's decoded video: frame sizes and the time between frames,
// counted only while started. Locks itself: frames come on the video engine's decoding thread,
// the switches and the report on "voip.w".
#ifndef LIBVOIP_TRANSPORT_MANAGER_FRAME_HISTOGRAM_H_
#define LIBVOIP_TRANSPORT_MANAGER_FRAME_HISTOGRAM_H_

#include <functional>
#include <memory>
#include <string>

namespace voip {

class FrameHistogram {
public:
  virtual ~FrameHistogram() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void Add(unsigned width, unsigned height) = 0;
  // Hands the histograms to the call statistics; `reset` starts them afresh.
  virtual void Report(bool reset) = 0;
};

// Makes the histogram of (peer, report interval in seconds, 0 for none, call id, delta name,
// size name).
using FrameHistogramFactory = std::function<std::unique_ptr<FrameHistogram>(
    const std::string &peer, int report_interval_s, int call_id, const char *delta_name,
    const char *size_name)>;

} // namespace voip

#endif // LIBVOIP_TRANSPORT_MANAGER_FRAME_HISTOGRAM_H_
