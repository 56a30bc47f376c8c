// The routines of webrtc-audio-processing's signal-processing library that our audio code
// calls. The library exports them with C linkage but installs no header for them; each
// prototype here was checked against the library's exported code, the state and scratch sizes
// were measured on it, and a test exercises every routine on known input.
//
// The library is loaded on its own (local symbols), not linked: it also exports C++ classes
// of the webrtc namespace, and linking it would let those take the place of ours.
// Stateless; any thread (the filter states belong to the callers).
#ifndef AUDIO_PROCESSING_SIGNAL_PROCESSING_LIBRARY_H_
#define AUDIO_PROCESSING_SIGNAL_PROCESSING_LIBRARY_H_

#include <cstddef>
#include <cstdint>

namespace webrtc {

// int16_t WebRtcSpl_MaxAbsValueW16C(const int16_t* vector, size_t length): the largest
// absolute value, -32768 counted as 32767, 0 for no samples. (The exported
// WebRtcSpl_MaxAbsValueW16 is a pointer that WebRtcSpl_Init fills, not a function.)
using MaxAbsValueW16Function = int16_t (*)(const int16_t *vector, size_t length);

// void WebRtcSpl_UpsampleBy2(const int16_t* in, size_t len, int16_t* out, int32_t* filtState)
// and WebRtcSpl_DownsampleBy2 with the same arguments: all-pass half-band filters; up writes
// 2 * len samples, down len / 2. The state is 8 words, zero to start.
using HalfBandFunction = void (*)(const int16_t *in, size_t length, int16_t *out, int32_t *state);
constexpr int kHalfBandStateWords = 8;

// void WebRtcSpl_Resample<A>khzTo<B>khz(const int16_t* in, int16_t* out, State* state,
// int32_t* tmpmem) converts one fixed block; void WebRtcSpl_ResetResample<A>khzTo<B>khz(State*)
// zeroes its state. The state records are plain int32 arrays.
using BlockResampleFunction = void (*)(const int16_t *in, int16_t *out, int32_t *state,
                                       int32_t *scratch);
using BlockResetFunction = void (*)(int32_t *state);

enum class FixedBlockStage { k16To48, k48To16, k8To22, k16To22, k22To16, k22To8 };
constexpr int kFixedBlockStageCount = 6;

struct FixedBlockStageInfo {
  int input_samples;
  int output_samples;
  int state_words;
  int scratch_words;
};

class SignalProcessingLibrary {
public:
  // False when the library or one of its routines cannot be loaded.
  static bool Available();
  // The library's routine; a plain scan of the same definition if the library is missing.
  static int16_t MaxAbsValueW16(const int16_t *vector, size_t length);

  // The resampling stages; null when the library is missing.
  static HalfBandFunction UpsampleBy2();
  static HalfBandFunction DownsampleBy2();
  static BlockResampleFunction Resample(FixedBlockStage stage);
  static BlockResetFunction ResetResample(FixedBlockStage stage);
  static const FixedBlockStageInfo &StageInfo(FixedBlockStage stage);

  // Any other exported routine of the library by name (the processing cores'); null when the
  // library or the routine is missing. The caller casts it to the routine's prototype.
  static void *Routine(const char *name);
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_SIGNAL_PROCESSING_LIBRARY_H_
