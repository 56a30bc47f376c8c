// The hardware sub-interface over the engine's audio device module.
#ifndef AUDIO_VOICE_ENGINE_VOE_HARDWARE_IMPL_H_
#define AUDIO_VOICE_ENGINE_VOE_HARDWARE_IMPL_H_

#include <memory>

#include "audio/voice_engine/shared_data.h"
#include "audio/voice_engine/voe_hardware.h"
#include "base/cpu_wrapper.h"
#include "base/voe_ref_count.h"

namespace webrtc {

// Gives access to the sound devices through the engine's audio device module, and to the system's
// CPU load through a reader of its own. The methods share one initialisation check, and both
// device setters share one helper that tells device kinds from list indexes.
class VoEHardwareImpl : public VoEHardware {
public:
  explicit VoEHardwareImpl(voe::SharedData &shared);
  ~VoEHardwareImpl() override = default;

  voe::RefCount &References() { return references_; }

  int Release() override;
  int RecordingDeviceCount(int &count) override;
  int PlayoutDeviceCount(int &count) override;
  int GetRecordingDeviceName(int index, char name[kNameSize], char guid[kNameSize]) override;
  int GetPlayoutDeviceName(int index, char name[kNameSize], char guid[kNameSize]) override;
  int RecordingIsAvailable(bool &available) override;
  int PlayoutIsAvailable(bool &available) override;
  int SetRecordingDevice(int index, int recording_channel) override;
  int SetPlayoutDevice(int index) override;
  int StartPlayout() override;
  int stopPlayout() override;
  int StartRecording() override;
  int stopRecording() override;
  int SetAudioDeviceLayer(int layer) override;
  int GetAudioDeviceLayer(int &layer) override;
  int GetCPULoad(int &load) override;
  int GetSystemCPULoad(int &load) override;
  int ResetAudioDevice() override;
  int SetLoudspeakerStatus2(bool enable) override;
  int SetLoudspeakerStatus(bool enable) override;
  int SetAudioModeControl(int mode) override;
  int SetRecordingDeviceLocation(int location) override;
  int EnableBuiltInAec(bool enable) override;
  bool BuiltInAecEnabled() override;

private:
  // False, with 8026 recorded, before Init.
  bool CheckInitialized();
  // `playout` picks the speaker side, false the microphone side. Returns the module's result and
  // records no error, so the callers choose the code.
  int SelectDevice(int index, bool playout);

  // Borrowed; it holds the device module, the API lock and the error store, and must outlive this
  // object.
  voe::SharedData &shared_;
  voe::RefCount references_;
  // Fixed at construction and possibly null.
  const std::unique_ptr<CpuWrapper> cpu_;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_HARDWARE_IMPL_H_
