// How far the arrival of a received video stream's pictures wanders: over the last pictures, the
// smallest transit (arrival of the first packet minus the RTP timestamp, ms) and a high
// percentile of the transit above it, for the render base. The percentile of a long history
// holds steady under steady jitter, where the largest value of a short window jumps with every
// window; it rises within a few pictures and falls once the late ones leave the history. Not
// locked: the video channel calls it under its decode lock.
#ifndef VIDEO_ENGINE_ARRIVAL_SPREAD_H_
#define VIDEO_ENGINE_ARRIVAL_SPREAD_H_

#include <array>
#include <cstdint>

namespace webrtc {

class ArrivalSpread {
public:
  static constexpr int kHistory = 512;
  // An estimate from fewer pictures than this would say too little.
  static constexpr int kFirstEstimate = 8;
  // The share of pictures, in percent, whose transit lies within the spread.
  static constexpr int kPercentile = 97;
  // A picture this much later than the one before ends a hold of the stream (an outage).
  static constexpr int32_t kHoldMs = 500;

  void Reset();
  // One picture's transit and the arrival of its first packet (the receive clock, ms). A jump
  // of more than a minute from the last transit (the sender started a new timeline) starts the
  // history afresh. After a hold, the pictures due before it
  // ended that come later than the spread stay out: the hold kept them back, not the path's
  // jitter, and a few dozen of them would hold the percentile for the length of the history.
  void Add(int32_t transit_ms, uint32_t arrival_ms);

  // A transit may be any value, 0 as well: has_estimate says whether there is one.
  bool has_estimate() const { return count_ >= kFirstEstimate; }
  int32_t minimum_ms() const { return minimum_ms_; }
  int32_t spread_ms() const { return spread_ms_; }

private:
  bool KeptBackByHold(int32_t transit_ms, uint32_t arrival_ms);
  void Estimate();

  std::array<int32_t, kHistory> transits_ = {};
  int count_ = 0;
  int next_ = 0;
  int32_t last_ms_ = 0;
  int32_t minimum_ms_ = 0;
  int32_t spread_ms_ = 0;
  bool held_ = false;
  uint32_t hold_ended_ms_ = 0; // the arrival of the picture that ended the last hold
};

} // namespace webrtc

#endif // VIDEO_ENGINE_ARRIVAL_SPREAD_H_
