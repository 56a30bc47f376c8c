// Looks up one routine of webrtc-audio-processing by name as a typed function pointer, for the
// tables of processing-core routines. Any thread.
#ifndef AUDIO_PROCESSING_CORE_ROUTINE_H_
#define AUDIO_PROCESSING_CORE_ROUTINE_H_

#include "audio/processing/signal_processing_library.h"

namespace webrtc {

// Stores the routine in `out` and answers whether it was found.
template <typename Function> bool LoadCoreRoutine(const char *name, Function &out) {
  out = reinterpret_cast<Function>(SignalProcessingLibrary::Routine(name));
  return out != nullptr;
}

} // namespace webrtc

#endif // AUDIO_PROCESSING_CORE_ROUTINE_H_
