// Packet and bit rates of a stream over its last ten measuring intervals, each weighted by its
// length. Owned by an RTP sender; the RTP thread only.
#ifndef RTP_RTCP_BITRATE_METER_H_
#define RTP_RTCP_BITRATE_METER_H_

#include <cstdint>

namespace webrtc {

class BitrateMeter {
public:
  // One packet of `bytes`.
  void Update(uint32_t bytes);
  // Closes the interval that ends at `now_ms` when it is longer than 100 ms; one longer than 10 s
  // is dropped, keeping the rates.
  void Process(uint32_t now_ms);

  uint32_t PacketRate() const { return packet_rate_; }
  // Bits per second.
  uint32_t BitRate() const { return bit_rate_; }

private:
  static constexpr int kIntervals = 10;

  int index_ = 0;
  uint32_t packet_rates_[kIntervals] = {};
  uint32_t bit_rates_[kIntervals] = {};
  uint32_t interval_ms_[kIntervals] = {};
  uint32_t interval_end_ms_ = 0;
  uint32_t bytes_ = 0;
  uint32_t packets_ = 0;
  uint32_t packet_rate_ = 0;
  uint32_t bit_rate_ = 0;
};

} // namespace webrtc

#endif // RTP_RTCP_BITRATE_METER_H_
