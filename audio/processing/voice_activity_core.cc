#include "audio/processing/voice_activity_core.h"

#include "audio/processing/core_routine.h"

namespace webrtc {

const VoiceActivityCore *VoiceActivityCore::Get() {
  static const VoiceActivityCore *const loaded = []() -> const VoiceActivityCore * {
    static VoiceActivityCore core;
    const bool found = LoadCoreRoutine("WebRtcVad_Create", core.create) &&
                       LoadCoreRoutine("WebRtcVad_Free", core.free) &&
                       LoadCoreRoutine("WebRtcVad_Init", core.init) &&
                       LoadCoreRoutine("WebRtcVad_set_mode", core.set_mode) &&
                       LoadCoreRoutine("WebRtcVad_Process", core.process);
    return found ? &core : nullptr;
  }();
  return loaded;
}

} // namespace webrtc
