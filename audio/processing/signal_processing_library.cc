/*
 * Loads the signal-processing library on first use and hands out pointers to its routines. The
 * lookups go through Loaded(), which builds one Routines object and keeps it. Loading is all or
 * nothing: if a single routine is missing, every pointer and the library handle stay null, so
 * callers see either the full set or none. Only MaxAbsValueW16 has a substitute of its own, and
 * StageInfo reads a constant table that needs no library.
 */
#include "audio/processing/signal_processing_library.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

namespace webrtc {

namespace {

constexpr char kLibraryName[] = "libwebrtc_audio_processing.so.1";

struct StageEntry {
  const char *resample_name;
  const char *reset_name;
  FixedBlockStageInfo info;
};

// Indexed by FixedBlockStage. State and scratch sizes as the library's code uses them.
constexpr StageEntry kStages[kFixedBlockStageCount] = {
    {"WebRtcSpl_Resample16khzTo48khz", "WebRtcSpl_ResetResample16khzTo48khz", {160, 480, 24, 336}},
    {"WebRtcSpl_Resample48khzTo16khz", "WebRtcSpl_ResetResample48khzTo16khz", {480, 160, 32, 496}},
    {"WebRtcSpl_Resample8khzTo22khz", "WebRtcSpl_ResetResample8khzTo22khz", {80, 220, 24, 98}},
    {"WebRtcSpl_Resample16khzTo22khz", "WebRtcSpl_ResetResample16khzTo22khz", {160, 220, 16, 88}},
    {"WebRtcSpl_Resample22khzTo16khz", "WebRtcSpl_ResetResample22khzTo16khz", {220, 160, 24, 104}},
    {"WebRtcSpl_Resample22khzTo8khz", "WebRtcSpl_ResetResample22khzTo8khz", {220, 80, 32, 126}},
};

// Filled in once by the constructor and only read afterwards. A null library also makes Routine()
// answer null.
struct Routines {
  void *library = nullptr;
  MaxAbsValueW16Function max_abs_value_w16 = nullptr;
  HalfBandFunction upsample_by_2 = nullptr;
  HalfBandFunction downsample_by_2 = nullptr;
  BlockResampleFunction resample[kFixedBlockStageCount] = {};
  BlockResetFunction reset[kFixedBlockStageCount] = {};
  bool complete = false;

  Routines() {
    // Kept loaded for the life of the process.
    library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    // The members keep their null defaults and complete stays false.
    if (library == nullptr)
      return;
    max_abs_value_w16 =
        reinterpret_cast<MaxAbsValueW16Function>(dlsym(library, "WebRtcSpl_MaxAbsValueW16C"));
    upsample_by_2 = reinterpret_cast<HalfBandFunction>(dlsym(library, "WebRtcSpl_UpsampleBy2"));
    downsample_by_2 = reinterpret_cast<HalfBandFunction>(dlsym(library, "WebRtcSpl_DownsampleBy2"));
    complete = max_abs_value_w16 && upsample_by_2 && downsample_by_2;
    // Slot i of both arrays belongs to entry i of kStages, so the table must keep the order of the
    // enum.
    for (int i = 0; i < kFixedBlockStageCount; ++i) {
      resample[i] =
          reinterpret_cast<BlockResampleFunction>(dlsym(library, kStages[i].resample_name));
      reset[i] = reinterpret_cast<BlockResetFunction>(dlsym(library, kStages[i].reset_name));
      complete = complete && resample[i] && reset[i];
    }
    if (!complete)
      *this = Routines(nullptr);
  }

private:
  // Gives an object with only the defaults, which the loading constructor assigns over itself when
  // a routine is missing.
  explicit Routines(std::nullptr_t) {}
};

// A function-local static is initialised once even when several threads arrive together; a failed
// load is therefore remembered and not tried again.
const Routines &Loaded() {
  static const Routines routines;
  return routines;
}

int Index(FixedBlockStage stage) { return static_cast<int>(stage); }

} // namespace

bool SignalProcessingLibrary::Available() { return Loaded().complete; }

int16_t SignalProcessingLibrary::MaxAbsValueW16(const int16_t *vector, size_t length) {
  if (MaxAbsValueW16Function routine = Loaded().max_abs_value_w16)
    return routine(vector, length);
  // Computed in int because 32768, the absolute value of -32768, does not fit in int16_t; the cap
  // then returns it as 32767. With no samples the result is 0.
  int maximum = 0;
  for (size_t i = 0; i < length; ++i)
    maximum = std::max(maximum, std::abs(static_cast<int>(vector[i])));
  return static_cast<int16_t>(std::min(maximum, 32767));
}

HalfBandFunction SignalProcessingLibrary::UpsampleBy2() { return Loaded().upsample_by_2; }

HalfBandFunction SignalProcessingLibrary::DownsampleBy2() { return Loaded().downsample_by_2; }

BlockResampleFunction SignalProcessingLibrary::Resample(FixedBlockStage stage) {
  return Loaded().resample[Index(stage)];
}

BlockResetFunction SignalProcessingLibrary::ResetResample(FixedBlockStage stage) {
  return Loaded().reset[Index(stage)];
}

const FixedBlockStageInfo &SignalProcessingLibrary::StageInfo(FixedBlockStage stage) {
  return kStages[Index(stage)].info;
}

// Looks the name up on each call, so callers that need a routine often should keep the pointer.
void *SignalProcessingLibrary::Routine(const char *name) {
  void *library = Loaded().library;
  return library == nullptr ? nullptr : dlsym(library, name);
}

} // namespace webrtc
