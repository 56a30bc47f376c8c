// The routines of webrtc-audio-processing's signal-processing library that the voice engine
// calls. The library exports them with C linkage but installs no header for them; each
// prototype here was checked against the library's code and is exercised by a test.
#ifndef AUDIO_VOICE_ENGINE_SIGNAL_PROCESSING_LIBRARY_H_
#define AUDIO_VOICE_ENGINE_SIGNAL_PROCESSING_LIBRARY_H_

#include <cstddef>
#include <cstdint>

extern "C" {

// Largest absolute value of `length` samples, -32768 counted as 32767; 0 for no samples.
// The plain routine: the exported WebRtcSpl_MaxAbsValueW16 is a pointer filled by
// WebRtcSpl_Init.
int16_t WebRtcSpl_MaxAbsValueW16C(const int16_t *vector, size_t length);
}

#endif // AUDIO_VOICE_ENGINE_SIGNAL_PROCESSING_LIBRARY_H_
