// The hardware sub-interface: sound device lists and selection, playout and recording, the
// device back-end kind and CPU loads. Called from the call engine's threads.
#ifndef AUDIO_VOICE_ENGINE_VOE_HARDWARE_H_
#define AUDIO_VOICE_ENGINE_VOE_HARDWARE_H_

#include "audio/voice_engine/voice_engine.h"

namespace webrtc {

class VoEHardware {
public:
  static constexpr int kNameSize = 128;

  static VoEHardware *GetInterface(VoiceEngine *engine);

  virtual int Release() = 0;
  virtual int RecordingDeviceCount(int &count) = 0;
  virtual int PlayoutDeviceCount(int &count) = 0;
  virtual int GetRecordingDeviceName(int index, char name[kNameSize], char guid[kNameSize]) = 0;
  virtual int GetPlayoutDeviceName(int index, char name[kNameSize], char guid[kNameSize]) = 0;
  virtual int RecordingIsAvailable(bool &available) = 0;
  virtual int PlayoutIsAvailable(bool &available) = 0;
  // Index -1 is the default communication device, -2 the default device.
  virtual int SetRecordingDevice(int index, int recording_channel) = 0;
  virtual int SetPlayoutDevice(int index) = 0;
  virtual int StartPlayout() = 0;
  virtual int stopPlayout() = 0;
  virtual int StartRecording() = 0;
  virtual int stopRecording() = 0;
  // Only before Init: 6 takes the microphone and speaker from files.
  virtual int SetAudioDeviceLayer(int layer) = 0;
  virtual int GetAudioDeviceLayer(int &layer) = 0;
  virtual int GetCPULoad(int &load) = 0;
  virtual int GetSystemCPULoad(int &load) = 0;
  virtual int ResetAudioDevice() = 0;
  virtual int SetLoudspeakerStatus2(bool enable) = 0;
  virtual int SetLoudspeakerStatus(bool enable) = 0;
  virtual int SetAudioModeControl(int mode) = 0;
  virtual int SetRecordingDeviceLocation(int location) = 0;
  virtual int EnableBuiltInAec(bool enable) = 0;
  virtual bool BuiltInAecEnabled() = 0;

protected:
  virtual ~VoEHardware() = default;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_HARDWARE_H_
