/*
 * Looks up the gain-control routines by name and hands out one shared table of them, or null
 * unless every one was found.
 */
#include "audio/processing/gain_control_core.h"

#include "audio/processing/core_routine.h"

namespace webrtc {

const GainControlCore *GainControlCore::Get() {
  // The static initialiser runs once, even with concurrent first calls, and its result is kept:
  // after a failed lookup, later calls get null without another try.
  static const GainControlCore *const loaded = []() -> const GainControlCore * {
    static GainControlCore core;
    const bool found = LoadCoreRoutine("WebRtcAgc_Create", core.create) &&
                       LoadCoreRoutine("WebRtcAgc_Free", core.free) &&
                       LoadCoreRoutine("WebRtcAgc_Init", core.init) &&
                       LoadCoreRoutine("WebRtcAgc_set_config", core.set_config) &&
                       LoadCoreRoutine("WebRtcAgc_get_config", core.get_config) &&
                       LoadCoreRoutine("WebRtcAgc_AddFarend", core.add_farend) &&
                       LoadCoreRoutine("WebRtcAgc_AddMic", core.add_mic) &&
                       LoadCoreRoutine("WebRtcAgc_VirtualMic", core.virtual_mic) &&
                       LoadCoreRoutine("WebRtcAgc_Process", core.process);
    return found ? &core : nullptr;
  }();
  return loaded;
}

} // namespace webrtc
