// The routines of webrtc-audio-processing's signal-processing library that our audio code
// calls. The library exports them with C linkage but installs no header for them; each
// prototype here was checked against the library's code and is exercised by a test.
//
// The library is loaded on its own (local symbols), not linked: it also exports C++ classes
// of the webrtc namespace, and linking it would let those take the place of ours.
#ifndef AUDIO_PROCESSING_SIGNAL_PROCESSING_LIBRARY_H_
#define AUDIO_PROCESSING_SIGNAL_PROCESSING_LIBRARY_H_

#include <cstddef>
#include <cstdint>

namespace webrtc {

// int16_t WebRtcSpl_MaxAbsValueW16C(const int16_t* vector, size_t length): the largest
// absolute value, -32768 counted as 32767, 0 for no samples. (The exported
// WebRtcSpl_MaxAbsValueW16 is a pointer that WebRtcSpl_Init fills, not a function.)
using MaxAbsValueW16Function = int16_t (*)(const int16_t *vector, size_t length);

class SignalProcessingLibrary {
public:
  // False when the library or one of its routines cannot be loaded.
  static bool Available();
  // The library's routine; a plain scan of the same definition if the library is missing.
  static int16_t MaxAbsValueW16(const int16_t *vector, size_t length);
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_SIGNAL_PROCESSING_LIBRARY_H_
