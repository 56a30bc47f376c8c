// The two receive histograms of one peer's decoded video, the time between frames and the frame
// sizes, handed to the call statistics as they are reported. Locks itself: frames arrive on the
// decoding thread, the switches and the report come from the engine's thread.
#ifndef LIBVOIP_SRC_CALL_STAT_VIDEO_HIST_H_
#define LIBVOIP_SRC_CALL_STAT_VIDEO_HIST_H_

#include <cstdint>
#include <map>
#include <string>

#include "base/critical_section.h"

namespace voip {
namespace call_stat {
class CallStatInt;
} // namespace call_stat
} // namespace voip

namespace webrtc {

class VideoHist {
public:
  // Deltas below 5 ms, then 20 ms wide buckets up to 1000 ms, then one for 1000 ms and more.
  static constexpr int kDeltaBuckets = 52;

  // `sink` (borrowed, outlives this) receives the reports; `report_interval_s` 0 reports only
  // when asked.
  VideoHist(voip::call_stat::CallStatInt *sink, const std::string &peer_id, int report_interval_s,
            int call_id, const char *delta_name, const char *size_name);
  virtual ~VideoHist();

  VideoHist(const VideoHist &) = delete;
  VideoHist &operator=(const VideoHist &) = delete;

  // One decoded frame; nothing while stopped.
  void Add(unsigned width, unsigned height);
  void Start();
  void Stop();
  // Hands both histograms to the sink when any delta was counted; `reset` starts them afresh.
  void Report(bool reset);

private:
  void ReportLocked(int now, bool reset);
  void ResetLocked(int now);

  talk_base::CriticalSection lock_;
  voip::call_stat::CallStatInt *const sink_;
  const int report_interval_s_;
  const int call_id_;
  const std::string delta_name_;
  const std::string size_name_;
  const std::string peer_id_;
  bool running_ = false;
  int last_report_tick_ = 0;            // 0: none yet
  std::map<uint32_t, int> size_counts_; // width << 16 | height
  bool has_previous_frame_ = false;
  int start_tick_ = 0;
  int previous_frame_tick_ = 0;
  float delta_square_sum_ = 0;
  float delta_sum_ = 0;
  unsigned delta_count_ = 0;
  int delta_buckets_[kDeltaBuckets] = {};
};

} // namespace webrtc

#endif // LIBVOIP_SRC_CALL_STAT_VIDEO_HIST_H_
