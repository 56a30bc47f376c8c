#include "audio/processing/band_split_routines.h"

#include "audio/processing/core_routine.h"

namespace webrtc {

const BandSplitRoutines *BandSplitRoutines::Get() {
  static const BandSplitRoutines *const routines = []() -> const BandSplitRoutines * {
    static BandSplitRoutines loaded;
    const bool complete = LoadCoreRoutine("WebRtcSpl_AnalysisQMF", loaded.analysis) &&
                          LoadCoreRoutine("WebRtcSpl_SynthesisQMF", loaded.synthesis);
    return complete ? &loaded : nullptr;
  }();
  return routines;
}

} // namespace webrtc
