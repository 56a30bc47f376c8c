// The early-reflection responses of the reverb effect, one per sample-rate band (about 48, 32 and
// 16 kHz); the first tap weighs the newest sample. Constant data.
#ifndef AUDIO_PROCESSING_REVERB_COEFFICIENTS_H_
#define AUDIO_PROCESSING_REVERB_COEFFICIENTS_H_

namespace webrtc {

extern const float kReverbCoefficients2048[2048];
extern const float kReverbCoefficients1366[1366];
extern const float kReverbCoefficients683[683];

} // namespace webrtc

#endif // AUDIO_PROCESSING_REVERB_COEFFICIENTS_H_
