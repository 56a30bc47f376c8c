// The iSAC send-side rate model: how much of the sent data is still queued at the bottleneck,
// the minimum packet size that keeps an adaptive encoder's bursts going, the 30/60 ms frame
// length decision and the SNR target of the LPC model. One per encoder, on its thread.
#ifndef AUDIO_CODECS_ISAC_RATE_MODEL_H_
#define AUDIO_CODECS_ISAC_RATE_MODEL_H_

#include <cstdint>

namespace webrtc {

struct IsacRateModel {
  int16_t previous_exceeded; // flag
  int16_t exceeded_ago;      // ms
  int16_t burst_counter;     // packets
  int16_t init_counter;      // packets
  int16_t still_buffered;    // ms
};

void IsacRate_Init(IsacRateModel *model);
// Adaptive mode, once per packet of `stream_bytes` coded bytes and `frame_samples` (480 or
// 960) samples at `bottleneck` bit/s and `delay_ms`: the minimum packet size in bytes; -1 for
// another frame length or a bottleneck below 1.
int16_t IsacRate_MinBytes(IsacRateModel *model, int16_t stream_bytes, int16_t frame_samples,
                          int16_t bottleneck, int16_t delay_ms);
// Instantaneous mode, once per packet; ignored for the arguments MinBytes refuses.
void IsacRate_Update(IsacRateModel *model, int16_t stream_bytes, int16_t frame_samples,
                     int16_t bottleneck);
// 480 or 960 samples for the next packet, or -1 for a current length other than those.
int16_t IsacRate_NextFrameLength(int16_t bottleneck, int16_t frame_samples);
// ((scaled_bottleneck * 500) >> 10) - 22500 for 480 or 960 samples, else -1.
int32_t IsacRate_SnrTarget(int16_t scaled_bottleneck, int16_t frame_samples);

} // namespace webrtc

#endif // AUDIO_CODECS_ISAC_RATE_MODEL_H_
