// Generates DTMF tones (ITU-T Q.23 keypad) as 16-bit samples for the local playout. AddTone comes
// from the engine threads, Get10msTone from the playout thread; one lock guards the state.
#ifndef AUDIO_VOICE_ENGINE_DTMF_INBAND_H_
#define AUDIO_VOICE_ENGINE_DTMF_INBAND_H_

#include <cstdint>
#include <memory>

#include "base/critical_section_wrapper.h"

namespace webrtc {

class DtmfInband {
public:
  static constexpr int kMaxFrameSamples = 320;

  DtmfInband();
  virtual ~DtmfInband() = default;

  // -1 (running tone untouched) for an event above 15 or an attenuation outside 0..36 dB.
  int AddTone(uint8_t event_code, int32_t length_ms, int32_t attenuation_db);
  // Restarts the current tone from its full length at the current rate.
  int ResetTone();
  // 8000, 16000 or 32000 Hz; -1 and nothing changed otherwise.
  int SetSampleRate(uint16_t rate);
  int GetSampleRate(uint16_t &rate);
  bool IsAddingTone();
  // One block of rate / 100 samples into `output` (room for kMaxFrameSamples).
  int Get10msTone(int16_t output[kMaxFrameSamples], uint16_t &length);

private:
  void Generate(int16_t *output, int count);

  const std::unique_ptr<CriticalSectionWrapper> lock_;
  uint16_t sample_rate_ = 8000;
  int16_t low_[2] = {0, 0};
  int16_t high_[2] = {0, 0};
  int16_t frame_length_ = 0;
  int32_t remaining_samples_ = 0;
  int16_t event_code_ = 0;
  int16_t attenuation_db_ = 0;
  int32_t length_ms_ = 0;
  bool reinit_ = true;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_DTMF_INBAND_H_
