/*
 * Looks up the noise-suppression routines on the first Get call and keeps that answer for later
 * calls.
 */
#include "audio/processing/noise_suppression_core.h"

#include "audio/processing/core_routine.h"

namespace webrtc {

const NoiseSuppressionCore *NoiseSuppressionCore::Get() {
  static const NoiseSuppressionCore *const loaded = []() -> const NoiseSuppressionCore * {
    static NoiseSuppressionCore core;
    // One missing routine makes the result null, so a caller holding a non-null pointer can use
    // each field without testing it.
    const bool found = LoadCoreRoutine("WebRtcNs_Create", core.create) &&
                       LoadCoreRoutine("WebRtcNs_Free", core.free) &&
                       LoadCoreRoutine("WebRtcNs_Init", core.init) &&
                       LoadCoreRoutine("WebRtcNs_set_policy", core.set_policy) &&
                       LoadCoreRoutine("WebRtcNs_Analyze", core.analyze) &&
                       LoadCoreRoutine("WebRtcNs_Process", core.process);
    return found ? &core : nullptr;
  }();
  return loaded;
}

} // namespace webrtc
