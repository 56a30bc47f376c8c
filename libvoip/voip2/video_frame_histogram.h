// The media channel's receive histograms, kept by webrtc::VideoHist and reported to the
// engine's statistics sink. Locks itself (VideoHist does): frames come on the decoding thread.
#ifndef LIBVOIP_VOIP2_VIDEO_FRAME_HISTOGRAM_H_
#define LIBVOIP_VOIP2_VIDEO_FRAME_HISTOGRAM_H_

#include <string>

#include "libvoip/src/call_stat/video_hist.h"
#include "libvoip/transport_manager/frame_histogram.h"

namespace voip2 {

class VideoFrameHistogram : public voip::FrameHistogram {
public:
  // `sink` (borrowed, not null) outlives the histogram.
  VideoFrameHistogram(voip::call_stat::CallStatInt *sink, const std::string &peer,
                      int report_interval_s, int call_id, const char *delta_name,
                      const char *size_name)
      : histogram_(sink, peer, report_interval_s, call_id, delta_name, size_name) {}

  void Start() override { histogram_.Start(); }
  void Stop() override { histogram_.Stop(); }
  void Add(unsigned width, unsigned height) override { histogram_.Add(width, height); }
  void Report(bool reset) override { histogram_.Report(reset); }

private:
  webrtc::VideoHist histogram_;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_VIDEO_FRAME_HISTOGRAM_H_
