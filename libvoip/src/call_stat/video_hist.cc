/*
 * Counts decoded frames by size and by the gap to the frame before, and passes the totals to the
 * sink. Add is the data path: while running, it first makes a periodic report that is due, then
 * counts the frame. Report does the same on request; both go through ReportLocked, which can end
 * in ResetLocked. The public methods take lock_ and the two Locked ones rely on it being held, so
 * the sink is called under the lock.
 */
#include "libvoip/src/call_stat/video_hist.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/time_utils.h"
#include "libvoip/src/call_stat/call_stat_int.h"

namespace webrtc {

namespace {

constexpr int kFirstBucketEnd = 5;
constexpr int kBucketWidth = 20;
constexpr int kLastBucketEnd = 1000;
// The bound written for the overflow bucket: the next power of ten minus one.
constexpr int kOverflowBound = 9999;

int NowTick() { return static_cast<int>(talk_base::Time()); }

// later - earlier on 32-bit ticks, right across a wrap.
int TickDiff(int later, int earlier) {
  return static_cast<int>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

// The division is cut to a whole number, so a bucket includes its lower edge: 24 ms gives 19 / 20
// = 0 and bucket 1, 25 ms gives bucket 2. Bucket 50 is narrower, from 985 to 1000.
int DeltaBucket(float delta_ms) {
  if (delta_ms < kFirstBucketEnd)
    return 0;
  if (delta_ms < kLastBucketEnd)
    return static_cast<int>((delta_ms - kFirstBucketEnd) / kBucketWidth) + 1;
  return VideoHist::kDeltaBuckets - 1;
}

} // namespace

VideoHist::VideoHist(voip::call_stat::CallStatInt *sink, const std::string &peer_id,
                     int report_interval_s, int call_id, const char *delta_name,
                     const char *size_name)
    : sink_(sink), report_interval_s_(report_interval_s), call_id_(call_id),
      delta_name_(delta_name ? delta_name : ""), size_name_(size_name ? size_name : ""),
      peer_id_(peer_id) {
  ResetLocked(0);
}

VideoHist::~VideoHist() = default;

void VideoHist::Add(unsigned width, unsigned height) {
  talk_base::CritScope scope(&lock_);
  if (!running_)
    return;
  int now = NowTick();
  if (last_report_tick_ == 0) {
    last_report_tick_ = now;
  } else if (report_interval_s_ != 0 && static_cast<unsigned>(TickDiff(now, last_report_tick_)) >
                                            static_cast<unsigned>(report_interval_s_) * 1000u) {
    // The report comes before this frame is counted. After a reset the frame has no predecessor
    // and gives no delta.
    ReportLocked(now, true);
    now = NowTick();
  }
  ++size_counts_[(width << 16) | height];
  if (has_previous_frame_) {
    const float delta = static_cast<float>(TickDiff(now, previous_frame_tick_));
    delta_square_sum_ += delta * delta;
    delta_sum_ += delta;
    ++delta_count_;
    ++delta_buckets_[DeltaBucket(delta)];
  }
  has_previous_frame_ = true;
  previous_frame_tick_ = now;
}

void VideoHist::Start() {
  talk_base::CritScope scope(&lock_);
  if (running_)
    return;
  running_ = true;
  // A resume after a run with frames keeps the earlier start tick, so the reported span includes
  // the pause.
  if (!has_previous_frame_)
    start_tick_ = NowTick();
  // No delta spans a pause.
  has_previous_frame_ = false;
}

void VideoHist::Stop() {
  talk_base::CritScope scope(&lock_);
  running_ = false;
}

void VideoHist::Report(bool reset) {
  talk_base::CritScope scope(&lock_);
  ReportLocked(NowTick(), reset);
}

void VideoHist::ReportLocked(int now, bool reset) {
  last_report_tick_ = now;
  // This also skips the reset, so the size of a lone frame stays counted for the next report.
  if (delta_count_ == 0)
    return;
  // Deltas of 30 and 50 have sum 80 and square sum 3400: the mean is 40, the radicand 3400 - 6400
  // + 3200 = 200.
  const float n = static_cast<float>(delta_count_);
  const float mean = delta_sum_ / n;
  // The service reads sqrt(sum of squared deviations) / n; rounding may leave the radicand a
  // little below 0.
  const float radicand = delta_square_sum_ - 2 * delta_sum_ * mean + n * mean * mean;
  const float deviation = std::sqrt(std::max(0.0f, radicand)) / n;

  std::vector<int> bounds;
  // These are exclusive upper ends: 5, 25, up to 985, then 1005 cut to 1000.
  for (int i = 0; i < kDeltaBuckets - 1; ++i)
    bounds.push_back(std::min(kBucketWidth * i + kFirstBucketEnd, kLastBucketEnd));
  bounds.push_back(kOverflowBound);
  voip::call_stat::CallStatInt::HistogramInfo delta_info;
  delta_info.param_3 = mean;
  delta_info.param_4 = deviation;
  delta_info.start_tick = start_tick_;
  delta_info.stop_tick = previous_frame_tick_;
  sink_->AddHistogram(call_id_, delta_name_, bounds,
                      std::vector<int>(delta_buckets_, delta_buckets_ + kDeltaBuckets), delta_info);

  std::vector<int> size_keys;
  std::vector<int> size_values;
  for (const auto &[key, count] : size_counts_) {
    size_keys.push_back(static_cast<int>(key));
    size_values.push_back(count);
  }
  sink_->AddHistogram(call_id_, size_name_, size_keys, size_values,
                      voip::call_stat::CallStatInt::HistogramInfo());
  if (reset)
    ResetLocked(now);
}

void VideoHist::ResetLocked(int now) {
  size_counts_.clear();
  has_previous_frame_ = false;
  delta_square_sum_ = 0;
  delta_sum_ = 0;
  delta_count_ = 0;
  std::fill(std::begin(delta_buckets_), std::end(delta_buckets_), 0);
  if (running_)
    start_tick_ = now;
}

} // namespace webrtc
