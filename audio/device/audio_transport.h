// The voice engine's end of the audio device: it takes every recorded block and supplies every
// block to play. Called on the back-end's recording and playout threads, one call at a time.
#ifndef AUDIO_DEVICE_AUDIO_TRANSPORT_H_
#define AUDIO_DEVICE_AUDIO_TRANSPORT_H_

#include <cstdint>

namespace webrtc {

class AudioTransport {
public:
  virtual int32_t RecordedDataIsAvailable(const void *samples, uint32_t samples_per_channel,
                                          uint8_t bytes_per_sample, uint8_t channels,
                                          uint32_t samples_per_sec, uint32_t total_delay_ms,
                                          int32_t clock_drift, uint32_t current_mic_level,
                                          uint32_t &new_mic_level) = 0;
  virtual int32_t NeedMorePlayData(uint32_t samples_per_channel, uint8_t bytes_per_sample,
                                   uint8_t channels, uint32_t samples_per_sec, void *samples,
                                   uint32_t &samples_out) = 0;
  virtual ~AudioTransport() = default;
};

} // namespace webrtc

#endif // AUDIO_DEVICE_AUDIO_TRANSPORT_H_
