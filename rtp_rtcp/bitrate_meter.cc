#include "rtp_rtcp/bitrate_meter.h"

namespace webrtc {
namespace {

constexpr uint32_t kMinIntervalMs = 100;
constexpr uint32_t kMaxIntervalMs = 10000;

} // namespace

void BitrateMeter::Update(uint32_t bytes) {
  bytes_ += bytes;
  ++packets_;
}

void BitrateMeter::Process(uint32_t now_ms) {
  const uint32_t elapsed = now_ms - interval_end_ms_;
  if (elapsed <= kMinIntervalMs)
    return;
  if (elapsed > kMaxIntervalMs) {
    bytes_ = packets_ = 0;
    interval_end_ms_ = now_ms;
    return;
  }
  packet_rates_[index_] = static_cast<uint32_t>(uint64_t{packets_} * 1000 / elapsed);
  bit_rates_[index_] = static_cast<uint32_t>(uint64_t{bytes_} * 1000 / elapsed * 8);
  interval_ms_[index_] = elapsed;
  index_ = (index_ + 1) % kIntervals;
  bytes_ = packets_ = 0;
  interval_end_ms_ = now_ms;

  uint64_t packets_weighted = 0;
  uint64_t bits_weighted = 0;
  uint64_t total_ms = 0;
  for (int i = 0; i < kIntervals; ++i) {
    packets_weighted += uint64_t{packet_rates_[i]} * interval_ms_[i];
    bits_weighted += uint64_t{bit_rates_[i]} * interval_ms_[i];
    total_ms += interval_ms_[i];
  }
  packet_rate_ = static_cast<uint32_t>(packets_weighted / total_ms);
  bit_rate_ = static_cast<uint32_t>(bits_weighted / total_ms);
}

} // namespace webrtc
