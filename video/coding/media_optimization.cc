/*
 * Keeps a video encoder near its bitrate by deciding which incoming frames to skip and when the
 * picture should grow or shrink. DropFrame measures the incoming frame rate and leaks the bucket
 * by it, UpdateWithEncodedFrame fills the bucket with what was encoded, and SetTargetBitrate sets
 * the bucket's rate and records a sample. AdjustOutgoingSize averages those samples and compares
 * them with a table of bitrates per picture area. This shared state is guarded by one lock.
 */
#include "video/coding/media_optimization.h"

#include <iterator>

#include "base/tick_time.h"
#include "media/video_frame_type.h"

namespace webrtc {
namespace {

struct AreaBitrate {
  uint32_t area;
  int32_t kbps;
};

// Rows must ascend by area, because TableBitrate takes the first that is large enough. The rates
// are for 25 frames a second; callers scale them.
constexpr AreaBitrate kAreaBitrates[] = {
    {4800, 100},    {19200, 120},   {25344, 160},    {101376, 380},   {307200, 800},
    {405504, 1000}, {691200, 1500}, {1228800, 2100}, {2073600, 2500},
};

constexpr uint32_t kDecisionIntervalMs = 10000;
constexpr uint32_t kSmallestQuarteredArea = 19200;

// The value wraps at 32 bits. Ages are taken as unsigned differences, which stay right across a
// wrap.
uint32_t NowMs() { return static_cast<uint32_t>(TickTime::MillisecondTimestamp()); }

} // namespace

// Scales the chosen row by area: 76800 uses the 101376 row and gives 288. Complexity -7 raises
// that to 432, -9 to 576 and -12 to 864. Areas beyond the last row extrapolate from it.
int32_t TableBitrate(uint32_t area, int32_t complexity) {
  const AreaBitrate *row = &kAreaBitrates[std::size(kAreaBitrates) - 1];
  for (const AreaBitrate &candidate : kAreaBitrates) {
    if (candidate.area >= area) {
      row = &candidate;
      break;
    }
  }
  int32_t kbps = static_cast<int32_t>(static_cast<float>(area) / static_cast<float>(row->area) *
                                          static_cast<float>(row->kbps) +
                                      0.5f);
  if (complexity < -11)
    kbps *= 3;
  else if (complexity < -8)
    kbps *= 2;
  else if (complexity < -6)
    kbps = kbps * 3 / 2;
  return kbps;
}

VCMMediaOptimization::VCMMediaOptimization() { Reset(); }

void VCMMediaOptimization::Reset() {
  // Created once and kept, so a later Reset never replaces a lock that another thread holds.
  if (!lock_)
    lock_.reset(CriticalSectionWrapper::CreateCriticalSection());
  CriticalSectionScoped scope(lock_.get());
  bucket_.Reset();
  incoming_frame_rate_ = 0;
  stats_ = SizeDecisionStats();
  last_decision_ms_ = 0;
  last_restart_ms_ = 0;
  bucket_.SetRate(0);
}

void VCMMediaOptimization::UpdateIncomingFrameRate(uint32_t now_ms) {
  for (uint32_t i = kArrivalHistory - 1; i > 0; --i)
    arrivals_ms_[i] = arrivals_ms_[i - 1];
  arrivals_ms_[0] = now_ms;
  if (arrival_count_ < kArrivalHistory)
    ++arrival_count_;

  uint32_t within_1s = 1;
  uint32_t within_2s = 1;
  for (uint32_t i = 1; i < arrival_count_; ++i) {
    const uint32_t age = now_ms - arrivals_ms_[i];
    if (age <= 1000)
      ++within_1s;
    if (age <= 2000)
      ++within_2s;
  }
  auto rate = [&](uint32_t count) -> uint32_t {
    const uint32_t span = now_ms - arrivals_ms_[count - 1];
    // Arrivals within one millisecond would divide by zero. Otherwise, a second frame 50 ms after
    // the first gives a short rate of 40 and a long rate of 0, so the average is 20.
    return span == 0 ? 30 : count * 1000 / span;
  };
  const uint32_t short_rate = within_1s >= 2 ? rate(within_1s) : 0;
  const uint32_t long_rate = within_2s >= 4 ? rate(within_2s) : 0;
  const uint32_t average = (short_rate + long_rate) / 2;
  incoming_frame_rate_ = static_cast<int32_t>(average < 3 ? 3 : average);
}

// Call once per incoming frame, since each call records an arrival. The rate comes first because
// the leak depends on it.
bool VCMMediaOptimization::DropFrame() {
  CriticalSectionScoped scope(lock_.get());
  UpdateIncomingFrameRate(NowMs());
  bucket_.Leak(static_cast<uint32_t>(incoming_frame_rate_));
  return bucket_.Drop();
}

int32_t VCMMediaOptimization::IncomingFrameRate() {
  CriticalSectionScoped scope(lock_.get());
  return incoming_frame_rate_;
}

void VCMMediaOptimization::UpdateWithEncodedFrame(size_t length, int32_t frame_type,
                                                  const uint8_t * /*data*/) {
  CriticalSectionScoped scope(lock_.get());
  if (length > 0)
    bucket_.Fill(length, frame_type == kVideoFrameKey || frame_type == kVideoFrameGolden);
}

void VCMMediaOptimization::SetTargetBitrate(uint32_t kbps) {
  CriticalSectionScoped scope(lock_.get());
  bucket_.SetRate(static_cast<float>(kbps));
  stats_.bitrate_sum += static_cast<float>(kbps);
  stats_.frame_rate_sum += incoming_frame_rate_;
  stats_.samples += 1;
}

void VCMMediaOptimization::OnNetworkFeedback(size_t bytes) {
  CriticalSectionScoped scope(lock_.get());
  bucket_.AddKbits(static_cast<float>(bytes) * 8 / 1000);
}

// Unlike Reset, this also forgets the arrivals and dates the last decision now, so the next timed
// size decision is over ten seconds away.
void VCMMediaOptimization::Restart(uint32_t kbps) {
  CriticalSectionScoped scope(lock_.get());
  bucket_.Reset();
  incoming_frame_rate_ = 0;
  arrival_count_ = 0;
  for (uint32_t &arrival : arrivals_ms_)
    arrival = 0;
  stats_ = SizeDecisionStats();
  last_decision_ms_ = last_restart_ms_ = NowMs();
  bucket_.SetRate(static_cast<float>(kbps));
}

int32_t VCMMediaOptimization::AdjustOutgoingSize(uint32_t area, uint32_t *out_area,
                                                 int32_t complexity, uint32_t *dropped_frames,
                                                 int32_t mode) {
  CriticalSectionScoped scope(lock_.get());
  const uint32_t now = NowMs();
  *out_area = area;
  // Zero times mean no decision yet; backdating them makes the first call due at once.
  if (last_decision_ms_ == 0 && last_restart_ms_ == 0)
    last_decision_ms_ = last_restart_ms_ = now - kDecisionIntervalMs - 1;
  const bool due = (now - last_decision_ms_ > kDecisionIntervalMs &&
                    now - last_restart_ms_ > kDecisionIntervalMs) ||
                   mode == kDecideNow;
  // Without samples the averages would divide by zero, so the decision stays open until one
  // exists.
  if (due && stats_.samples > 0) {
    uint32_t since_decision = now - last_decision_ms_;
    if (since_decision == 0)
      since_decision = 1;
    const float dropped_rate = static_cast<float>(*dropped_frames) * 1000 / since_decision;
    float bitrate = stats_.bitrate_sum / stats_.samples;
    const float frame_rate = static_cast<float>(stats_.frame_rate_sum) / stats_.samples;
    // Applies only when more than half the frames were dropped: at 20 frames a second with 15
    // dropped, the bitrate counts as a quarter.
    if (frame_rate < 2 * dropped_rate && frame_rate > 0)
      bitrate *= (frame_rate - dropped_rate) / frame_rate;
    const float per_25fps = frame_rate / 25;
    const float quarter = static_cast<float>(TableBitrate(area / 4, complexity)) * per_25fps;
    const float same = static_cast<float>(TableBitrate(area, complexity)) * per_25fps;
    const float quadruple = static_cast<float>(TableBitrate(area * 4, complexity)) * per_25fps;
    // For area 101376 at 25 frames a second and complexity 0, the table gives 160, 380 and 1000.
    // The area quadruples above 920 kbps, quarters below 270 and otherwise stays, so small changes
    // in bitrate do not flip it.
    if (bitrate > (quadruple + same) * 2 / 3)
      *out_area = area * 4;
    else if (bitrate < (same + quarter) / 2 && area > kSmallestQuarteredArea)
      *out_area = area / 4;
    stats_ = SizeDecisionStats();
    *dropped_frames = 0;
    last_decision_ms_ = now;
  }
  return static_cast<int32_t>(bucket_.target_kbps());
}

int32_t VCMMediaOptimization::RequiredBitrate(uint32_t area, uint32_t frame_rate,
                                              int32_t complexity) {
  // Area 307200 is looked up as 460800, which gives 1000 kbps at complexity 0; at 15 frames a
  // second that becomes 600.
  return static_cast<int32_t>(frame_rate) * TableBitrate(area * 3 / 2, complexity) / 25;
}

} // namespace webrtc
