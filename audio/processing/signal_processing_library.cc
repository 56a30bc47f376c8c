#include "audio/processing/signal_processing_library.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

namespace webrtc {

namespace {

constexpr char kLibraryName[] = "libwebrtc_audio_processing.so.1";

struct Routines {
  MaxAbsValueW16Function max_abs_value_w16 = nullptr;

  Routines() {
    // Kept loaded for the life of the process.
    void *library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
      return;
    max_abs_value_w16 =
        reinterpret_cast<MaxAbsValueW16Function>(dlsym(library, "WebRtcSpl_MaxAbsValueW16C"));
  }
};

const Routines &Loaded() {
  static const Routines routines;
  return routines;
}

} // namespace

bool SignalProcessingLibrary::Available() { return Loaded().max_abs_value_w16 != nullptr; }

int16_t SignalProcessingLibrary::MaxAbsValueW16(const int16_t *vector, size_t length) {
  if (MaxAbsValueW16Function routine = Loaded().max_abs_value_w16)
    return routine(vector, length);
  int maximum = 0;
  for (size_t i = 0; i < length; ++i)
    maximum = std::max(maximum, std::abs(static_cast<int>(vector[i])));
  return static_cast<int16_t>(std::min(maximum, 32767));
}

} // namespace webrtc
