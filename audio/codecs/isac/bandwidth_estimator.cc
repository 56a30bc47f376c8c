/*
 * Turns the estimator's stored measurements into a downlink rate, a report index for the peer, and
 * an uplink rate and delay, each held within fixed limits. A report first recomputes the downlink
 * rate, then picks the table entry that brings a running average nearest to it and stores the new
 * average, so every call influences later choices. The uplink readers just rescale and clamp.
 */
#include "audio/codecs/isac/bandwidth_estimator.h"

namespace webrtc {
namespace {

constexpr int32_t kRates[12] = {10000, 11115, 12355, 13733, 15265, 16967,
                                18860, 20963, 23301, 25900, 28789, 32000};
// 0.1 * rate * 65536, rounded.
constexpr int64_t kScaledRates[12] = {65536000,  72843264,  80969728,  90000589,
                                      100040704, 111194931, 123600896, 137383117,
                                      152705434, 169738240, 188671590, 209715200};

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : value > high ? high : value;
}

// The 32-bit product the estimator's arithmetic keeps.
int32_t Wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

} // namespace

void IsacBwe_Init(IsacBandwidthEstimator *estimator) {
  estimator->received_bandwidth = 20000;
  estimator->jitter = 0;
  estimator->jitter_magnitude = 40960;
  estimator->header_rate = 4666;
  estimator->maximum_delay = 10;
  estimator->quantised_rate = 2560000;
  estimator->quantised_delay = 5120;
  estimator->send_bandwidth = 2560000;
  estimator->send_delay = 5120;
}

int32_t IsacBwe_DownlinkRate(const IsacBandwidthEstimator *estimator) {
  const uint32_t magnitude = static_cast<uint32_t>(estimator->jitter_magnitude);
  const uint32_t inverse = magnitude == 0 ? 0xFFFFFFFFu : 0x80000000u / magnitude;
  // Becomes jitter / magnitude in Q8, rounded towards zero. At the initial bandwidth of 20000, a
  // jitter equal to the magnitude 40960 gives 255, which lowers the factor from 16384 to 11532 and
  // the rate to 14077.
  int32_t spread = Wrap32(int64_t{inverse} * (estimator->jitter >> 4));
  spread = spread >= 0 ? spread >> 19 : -((-spread) >> 19);
  const int32_t curve = 9830 + Wrap32((int64_t{38} * spread * spread) >> 8);
  const int32_t product = Wrap32(int64_t{spread} * curve);
  int32_t adjust = spread >= 0 ? 65536 - (product >> 8) : 65536 + ((-product) >> 8);
  adjust >>= 2;
  const uint32_t rate =
      static_cast<uint32_t>(estimator->received_bandwidth) * static_cast<uint32_t>(adjust);
  if (rate < 10000u << 14) {
    return 10000;
  }
  if (rate >= 32001u << 14) {
    return 32000;
  }
  return static_cast<int32_t>(rate >> 14);
}

int16_t IsacBwe_ReportIndex(IsacBandwidthEstimator *estimator) {
  const int32_t rate = IsacBwe_DownlinkRate(estimator);
  // The scan starts at 1, so entry index - 1 exists for the comparison below.
  int index = 11;
  for (int i = 1; i < 12; ++i) {
    if (rate <= kRates[i]) {
      index = i;
      break;
    }
  }
  // Choose the neighbour whose averaged value lands closer to the rate.
  const int64_t average = estimator->quantised_rate;
  // The average keeps about 0.9 of its old value and takes 0.1 of the new, here in Q16. From the
  // initial state, rate 20000 finds entry 7, which overshoots by 6323117 where entry 6 would fall
  // short by 7459104, so 7 stays.
  const int64_t decayed = 461 * average - ((25 * average) >> 7);
  const int64_t target = int64_t{rate} << 16;
  if (kScaledRates[index] + decayed - target > target - decayed - kScaledRates[index - 1]) {
    --index;
  }
  estimator->quantised_rate = static_cast<int32_t>((kScaledRates[index] + decayed) >> 9);

  const int64_t delay = Clamp(estimator->maximum_delay >> 15, 5, 25);
  const int64_t decayed_delay = 461 * int64_t{estimator->quantised_delay};
  const int64_t delay_target = delay << 18;
  int delay_bit = 0;
  // The weights are 461 and 51 of 512: 652800 is 25 * 51 * 512 and 130560 is 5 * 51 * 512. A tie
  // takes the high delay.
  if (decayed_delay + 652800 - delay_target <= delay_target - decayed_delay - 130560) {
    delay_bit = 12;
    estimator->quantised_delay = static_cast<int32_t>((decayed_delay + 652800) >> 9);
  } else {
    estimator->quantised_delay = static_cast<int32_t>((decayed_delay + 130560) >> 9);
  }
  return static_cast<int16_t>(index + delay_bit);
}

int32_t IsacBwe_UplinkRate(const IsacBandwidthEstimator *estimator) {
  return Clamp(estimator->send_bandwidth >> 7, 10000, 32000);
}

int32_t IsacBwe_UplinkDelay(const IsacBandwidthEstimator *estimator) {
  return Clamp(estimator->send_delay >> 9, 5, 25);
}

} // namespace webrtc
