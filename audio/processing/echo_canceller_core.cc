/*
 * Looks up the library's echo canceller routines by name on first use and hands every caller the
 * same table, or null if one is missing.
 */
#include "audio/processing/echo_canceller_core.h"

#include "audio/processing/core_routine.h"

namespace webrtc {

const EchoCancellerCore *EchoCancellerCore::Get() {
  // Initialised once, even with several threads calling. A failed lookup is kept too, so it is not
  // tried again.
  static const EchoCancellerCore *const routines = []() -> const EchoCancellerCore * {
    // Static, so the pointer stays valid after the lambda returns.
    static EchoCancellerCore core;
    // Stops at the first missing routine; the partly filled table is then never handed out.
    const bool complete =
        LoadCoreRoutine("WebRtcAec_Create", core.create) &&
        LoadCoreRoutine("WebRtcAec_Free", core.free) &&
        LoadCoreRoutine("WebRtcAec_Init", core.init) &&
        LoadCoreRoutine("WebRtcAec_BufferFarend", core.buffer_farend) &&
        LoadCoreRoutine("WebRtcAec_Process", core.process) &&
        LoadCoreRoutine("WebRtcAec_set_config", core.set_config) &&
        LoadCoreRoutine("WebRtcAec_get_echo_status", core.get_echo_status) &&
        LoadCoreRoutine("WebRtcAec_GetMetrics", core.get_metrics) &&
        LoadCoreRoutine("WebRtcAec_GetDelayMetrics", core.get_delay_metrics) &&
        LoadCoreRoutine("WebRtcAec_get_error_code", core.get_error_code) &&
        LoadCoreRoutine("WebRtcAec_aec_core", core.aec_core) &&
        LoadCoreRoutine("WebRtcAec_enable_delay_agnostic", core.enable_delay_agnostic);
    return complete ? &core : nullptr;
  }();
  return routines;
}

} // namespace webrtc
