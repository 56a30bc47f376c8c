// The back-end without hardware with volumes, mutes and device kinds a test sets and reads.
// Tests only.
#ifndef TESTING_FAKE_AUDIO_BACK_END_H_
#define TESTING_FAKE_AUDIO_BACK_END_H_

#include <cstdint>

#include "audio/device/audio_device_dummy.h"

namespace webrtc {
namespace test {

// Volumes and the mute flag live in public fields that the overrides read and write directly, so a
// test can preset what the caller will see or check what it set. The microphone and the speaker
// have their own volume but share one minimum and one maximum.
class VolumeBackEnd : public AudioDeviceDummy {
public:
  VolumeBackEnd() : AudioDeviceDummy(-1) {}
  int32_t MicrophoneVolume(uint32_t *v) const override { return Read(mic_volume, v); }
  int32_t SetMicrophoneVolume(uint32_t v) override { return Write(mic_volume, v); }
  int32_t MaxMicrophoneVolume(uint32_t *v) const override { return Read(max_volume, v); }
  int32_t MinMicrophoneVolume(uint32_t *v) const override { return Read(min_volume, v); }
  int32_t SpeakerVolume(uint32_t *v) const override { return Read(speaker_volume, v); }
  int32_t SetSpeakerVolume(uint32_t v) override { return Write(speaker_volume, v); }
  int32_t MaxSpeakerVolume(uint32_t *v) const override { return Read(max_volume, v); }
  int32_t MinSpeakerVolume(uint32_t *v) const override { return Read(min_volume, v); }
  int32_t MicrophoneMute(bool *m) const override {
    // Three states: negative fails and leaves `*m` untouched, 1 is muted, and other values read as
    // not muted. `SetMicrophoneMute` ends the failing state.
    if (mic_mute < 0)
      return -1;
    *m = mic_mute == 1;
    return 0;
  }
  int32_t SetMicrophoneMute(bool m) override {
    mic_mute = m ? 1 : 0;
    return 0;
  }
  int32_t SetStereoRecording(bool) override { return 0; }
  int32_t SetPlayoutDeviceKind(int kind) override {
    playout_kind = kind;
    return 0;
  }
  int32_t SetRecordingDeviceKind(int kind) override {
    recording_kind = kind;
    return 0;
  }

  // -1 makes the read fail.
  int64_t mic_volume = -1, speaker_volume = -1, max_volume = 255, min_volume = 0;
  int mic_mute = -1;
  // The device kinds last selected (0: none yet).
  int playout_kind = 0, recording_kind = 0;

private:
  // The fields are 64 bits wide so that the whole `uint32_t` range fits beside the negative
  // "fails" value. On failure `*out` is not written.
  static int32_t Read(int64_t value, uint32_t *out) {
    if (value < 0)
      return -1;
    *out = static_cast<uint32_t>(value);
    return 0;
  }
  // Stores the value without comparing it with `min_volume` or `max_volume`. Since the input is
  // unsigned, a write also makes a failing volume readable again.
  static int32_t Write(int64_t &value, uint32_t in) {
    value = in;
    return 0;
  }
};

} // namespace test
} // namespace webrtc

#endif // TESTING_FAKE_AUDIO_BACK_END_H_
