// The iSAC bandwidth estimator as the encoder reads it: the downlink rate to ask the peer for,
// the 0..23 report index sent in every packet, and the send bottleneck and delay. Nothing feeds
// it receive-side measurements, so it keeps its initial measurements. One per encoder, used on
// the encoder's thread.
#ifndef AUDIO_CODECS_ISAC_BANDWIDTH_ESTIMATOR_H_
#define AUDIO_CODECS_ISAC_BANDWIDTH_ESTIMATOR_H_

#include <cstdint>

namespace webrtc {

struct IsacBandwidthEstimator {
  int32_t received_bandwidth; // bit/s
  int32_t jitter;             // short-term, signed Q13
  int32_t jitter_magnitude;   // short-term, Q13
  int32_t header_rate;        // bit/s
  int32_t maximum_delay;      // read as Q15
  int32_t quantised_rate;     // average, Q7 bit/s
  int32_t quantised_delay;    // average, Q9
  int32_t send_bandwidth;     // average, Q7 bit/s
  int32_t send_delay;         // average, Q9 ms
};

void IsacBwe_Init(IsacBandwidthEstimator *estimator);
// 10000..32000 bit/s.
int32_t IsacBwe_DownlinkRate(const IsacBandwidthEstimator *estimator);
// 0..11 low delay, 12..23 high delay, the rate being entry (index mod 12) of the rate table;
// moves the two quantised averages on.
int16_t IsacBwe_ReportIndex(IsacBandwidthEstimator *estimator);
// 10000..32000 bit/s and 5..25 ms.
int32_t IsacBwe_UplinkRate(const IsacBandwidthEstimator *estimator);
int32_t IsacBwe_UplinkDelay(const IsacBandwidthEstimator *estimator);

} // namespace webrtc

#endif // AUDIO_CODECS_ISAC_BANDWIDTH_ESTIMATOR_H_
