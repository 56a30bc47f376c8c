/*
 * Looks up the echo core's routines by name on the first Get call and gives the same table, or
 * null, from then on.
 */
#include "audio/processing/mobile_echo_core.h"

#include "audio/processing/core_routine.h"

namespace webrtc {

const MobileEchoCore *MobileEchoCore::Get() {
  // A static local is initialised once even when threads call together, and a failed load is not
  // tried again.
  static const MobileEchoCore *const routines = []() -> const MobileEchoCore * {
    static MobileEchoCore core;
    // Stops at the first routine not found; a partly filled table is not handed out.
    const bool complete =
        LoadCoreRoutine("WebRtcAecm_Create", core.create) &&
        LoadCoreRoutine("WebRtcAecm_Free", core.free) &&
        LoadCoreRoutine("WebRtcAecm_Init", core.init) &&
        LoadCoreRoutine("WebRtcAecm_BufferFarend", core.buffer_farend) &&
        LoadCoreRoutine("WebRtcAecm_Process", core.process) &&
        LoadCoreRoutine("WebRtcAecm_set_config", core.set_config) &&
        LoadCoreRoutine("WebRtcAecm_InitEchoPath", core.init_echo_path) &&
        LoadCoreRoutine("WebRtcAecm_GetEchoPath", core.get_echo_path) &&
        LoadCoreRoutine("WebRtcAecm_echo_path_size_bytes", core.echo_path_size_bytes) &&
        LoadCoreRoutine("WebRtcAecm_get_error_code", core.get_error_code);
    return complete ? &core : nullptr;
  }();
  return routines;
}

} // namespace webrtc
