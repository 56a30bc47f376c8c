// The reference for the gain, noise and voice figures and speed: the library's gain-control,
// noise-suppression and voice-activity cores driven bare through the loader's prototypes on one
// channel at 8 or 16 kHz, in capture order, with no module around them. Test and benchmark
// support; one thread.
#ifndef AUDIO_PROCESSING_BARE_VOICE_CORES_H_
#define AUDIO_PROCESSING_BARE_VOICE_CORES_H_

#include <cstdint>

#include "audio/processing/gain_control_core.h"

namespace webrtc {

struct NoiseSuppressionCore;
struct VoiceActivityCore;

namespace test {

class BareVoiceCores {
public:
  // Which cores run; an absent one is skipped.
  struct Setup {
    bool gain = false;
    GainControlCoreMode gain_mode = GainControlCoreMode::kAdaptiveAnalog;
    GainControlCoreConfig gain_config = {3, 9, 1};
    bool noise = false;
    int noise_policy = 1;
    bool voice = false;
    int voice_mode = 2;
  };

  BareVoiceCores(int rate, const Setup &setup);
  ~BareVoiceCores();
  BareVoiceCores(const BareVoiceCores &) = delete;
  BareVoiceCores &operator=(const BareVoiceCores &) = delete;

  // One 10 ms far-end block for the gain control.
  void AnalyzeFarEnd(const int16_t *block);
  // One captured 10 ms block in place: gain analysis, noise suppression, voice detection, gain.
  void ProcessCapture(int16_t *block);

  // The gain control's analog level (start it with set_level) and the last voice decision.
  int32_t level() const { return level_; }
  void set_level(int32_t level) { level_ = level; }
  bool has_voice() const { return has_voice_; }

private:
  const int rate_;
  const int samples_;
  const Setup setup_;
  const GainControlCore *const gain_core_;
  const NoiseSuppressionCore *const noise_core_;
  const VoiceActivityCore *const voice_core_;
  void *gain_ = nullptr;
  void *noise_ = nullptr;
  void *voice_ = nullptr;
  int32_t level_ = 127;
  bool has_voice_ = false;
};

} // namespace test
} // namespace webrtc

#endif // AUDIO_PROCESSING_BARE_VOICE_CORES_H_
