/*
 * Checks each request, then passes it to the device module, a mixer or a channel. Methods that
 * reach the device start with CheckDevice, the others with CheckInitialized. Failures found here
 * record an error in the shared statistics and return -1; success returns 0. Device volumes are
 * converted between the caller's 0..255 scale and the device's own range, whose maximum is asked
 * for on each call, so no scale is cached when the device changes.
 */
#include "audio/voice_engine/voe_volume_control_impl.h"

#include "audio/voice_engine/voe_errors.h"

namespace webrtc {

namespace {

// Top of the caller's scale: the setters refuse anything above it, and both conversions use it as
// the full-scale value.
constexpr uint32_t kMaxVolume = 255;
// Largest playout scaling accepted for a channel, itself included.
constexpr float kMaxScaling = 10.0f;

// Adding half the divisor rounds to the nearest step instead of down. With a device maximum of
// 100, 128 becomes (12800 + 127) / 255 = 50, and 255 becomes exactly 100. The arithmetic is
// 32-bit, so with volumes up to 255 it holds for device maxima up to about 16.8 million. A maximum
// of 0 gives 0.
uint32_t ToDevice(uint32_t volume, uint32_t device_max) {
  return (volume * device_max + kMaxVolume / 2) / kMaxVolume;
}

// The reverse conversion, also rounded to nearest; device_max must not be 0, which both callers
// check first. A coarse device does not return every value as it was set: with a maximum of 100,
// 127 and 128 are both stored as 50, and 50 reads back as (12750 + 50) / 100 = 128.
uint32_t FromDevice(uint32_t device_volume, uint32_t device_max) {
  return (device_volume * kMaxVolume + device_max / 2) / device_max;
}

} // namespace

int VoEVolumeControlImpl::Release() { return shared_.ReleaseInterface(references_); }

bool VoEVolumeControlImpl::CheckInitialized() {
  if (shared_.statistics.Initialized())
    return true;
  shared_.statistics.SetLastError(VE_NOT_INITED, kTraceError, nullptr);
  return false;
}

// Tests initialisation first, then the device. Callers return -1 when it fails, so they can use
// audio_device afterwards without a null check of their own.
bool VoEVolumeControlImpl::CheckDevice() {
  if (!CheckInitialized())
    return false;
  if (shared_.audio_device)
    return true;
  // An engine initialised without devices has no device volume to reach.
  shared_.statistics.SetLastError(VE_NOT_INITED, kTraceError, nullptr);
  return false;
}

int VoEVolumeControlImpl::SetSpeakerVolume(unsigned int volume) {
  if (!CheckDevice())
    return -1;
  voe::Statistics &stats = shared_.statistics;
  // The argument is unsigned, so only the upper bound needs a test. It comes before any device
  // call, so a refused volume leaves the device as it was.
  if (volume > kMaxVolume) {
    stats.SetLastError(VE_INVALID_ARGUMENT, kTraceError, "SetSpeakerVolume() invalid argument");
    return -1;
  }
  uint32_t device_max = 0;
  if (shared_.audio_device->MaxSpeakerVolume(&device_max) != 0) {
    stats.SetLastError(VE_SET_VOLUME_ERROR, kTraceError,
                       "SetSpeakerVolume() failed to get max volume");
    return -1;
  }
  if (shared_.audio_device->SetSpeakerVolume(ToDevice(volume, device_max)) != 0) {
    stats.SetLastError(VE_SET_VOLUME_ERROR, kTraceError,
                       "SetSpeakerVolume() failed to set speaker volume");
    return -1;
  }
  return 0;
}

int VoEVolumeControlImpl::GetSpeakerVolume(unsigned int &volume) {
  if (!CheckDevice())
    return -1;
  voe::Statistics &stats = shared_.statistics;
  // The device's values go into locals, and the caller's volume is written only after both queries
  // succeed; on failure it keeps its old value.
  uint32_t device_volume = 0;
  uint32_t device_max = 0;
  if (shared_.audio_device->SpeakerVolume(&device_volume) != 0) {
    stats.SetLastError(VE_GET_MIC_VOL_ERROR, kTraceError,
                       "GetSpeakerVolume() unable to get speaker volume");
    return -1;
  }
  // A maximum of 0 gives no scale to convert with.
  if (shared_.audio_device->MaxSpeakerVolume(&device_max) != 0 || device_max == 0) {
    stats.SetLastError(VE_GET_MIC_VOL_ERROR, kTraceError,
                       "GetSpeakerVolume() unable to get max speaker volume");
    return -1;
  }
  volume = FromDevice(device_volume, device_max);
  return 0;
}

int VoEVolumeControlImpl::SetMicVolume(unsigned int volume) {
  if (!CheckDevice())
    return -1;
  voe::Statistics &stats = shared_.statistics;
  if (volume > kMaxVolume) {
    stats.SetLastError(VE_INVALID_ARGUMENT, kTraceError, "SetMicVolume() invalid argument");
    return -1;
  }
  uint32_t device_max = 0;
  if (shared_.audio_device->MaxMicrophoneVolume(&device_max) != 0) {
    stats.SetLastError(VE_SET_VOLUME_ERROR, kTraceError, "SetMicVolume() failed to get max volume");
    return -1;
  }
  if (shared_.audio_device->SetMicrophoneVolume(ToDevice(volume, device_max)) != 0) {
    stats.SetLastError(VE_SET_VOLUME_ERROR, kTraceError, "SetMicVolume() failed to set mic volume");
    return -1;
  }
  return 0;
}

int VoEVolumeControlImpl::GetMicVolume(unsigned int &volume) {
  if (!CheckDevice())
    return -1;
  voe::Statistics &stats = shared_.statistics;
  uint32_t device_volume = 0;
  uint32_t device_max = 0;
  if (shared_.audio_device->MicrophoneVolume(&device_volume) != 0) {
    stats.SetLastError(VE_GET_MIC_VOL_ERROR, kTraceError,
                       "GetMicVolume() unable to get microphone volume");
    return -1;
  }
  // The zero test has to stay ahead of FromDevice, which divides by this maximum.
  if (shared_.audio_device->MaxMicrophoneVolume(&device_max) != 0 || device_max == 0) {
    stats.SetLastError(VE_GET_MIC_VOL_ERROR, kTraceError,
                       "GetMicVolume() unable to get max microphone volume");
    return -1;
  }
  volume = FromDevice(device_volume, device_max);
  return 0;
}

int VoEVolumeControlImpl::SetSpeakerMute(bool enable) {
  if (!CheckDevice())
    return -1;
  if (shared_.audio_device->SetSpeakerMute(enable) != 0) {
    shared_.statistics.SetLastError(VE_GET_MIC_VOL_ERROR, kTraceError,
                                    "SpeakerMute() unable to Set speaker mute");
    return -1;
  }
  return 0;
}

int VoEVolumeControlImpl::GetSpeakerMute(bool &enabled) {
  if (!CheckDevice())
    return -1;
  // Unlike the volume getters, this hands the caller's variable straight to the device module,
  // with no local in between.
  if (shared_.audio_device->SpeakerMute(&enabled) != 0) {
    shared_.statistics.SetLastError(VE_GET_MIC_VOL_ERROR, kTraceError,
                                    "SpeakerMute() unable to get speaker mute state");
    return -1;
  }
  return 0;
}

int VoEVolumeControlImpl::SetMicrophoneMute(bool enable) {
  if (!CheckDevice())
    return -1;
  if (shared_.audio_device->SetMicrophoneMute(enable) != 0) {
    shared_.statistics.SetLastError(VE_GET_MIC_VOL_ERROR, kTraceError,
                                    "MicrophoneMute() unable to set microphone mute state");
    return -1;
  }
  return 0;
}

int VoEVolumeControlImpl::GetMicrophoneMute(bool &enabled) {
  if (!CheckDevice())
    return -1;
  if (shared_.audio_device->MicrophoneMute(&enabled) != 0) {
    shared_.statistics.SetLastError(VE_GET_MIC_VOL_ERROR, kTraceError,
                                    "MicrophoneMute() unable to get microphone mute state");
    return -1;
  }
  return 0;
}

int VoEVolumeControlImpl::SetInputMute(bool enable) {
  if (!CheckInitialized())
    return -1;
  // Acts on the transmit mixer, so it needs an initialised engine but works without a device
  // module.
  shared_.transmit_mixer->SetMute(enable);
  return 0;
}

int VoEVolumeControlImpl::GetInputMute(bool &enabled) {
  if (!CheckInitialized())
    return -1;
  enabled = shared_.transmit_mixer->Mute();
  return 0;
}

int VoEVolumeControlImpl::GetSpeechInputLevel(unsigned int &level) {
  if (!CheckInitialized())
    return -1;
  level = shared_.transmit_mixer->GetSpeechInputLevel();
  return 0;
}

int VoEVolumeControlImpl::GetSpeechInputLevelFullRange(unsigned int &level) {
  if (!CheckInitialized())
    return -1;
  level = shared_.transmit_mixer->GetSpeechInputLevelFullRange();
  return 0;
}

// Shared body of the two public output level getters, which differ only in full_range. The level
// is left unwritten when -1 is returned.
int VoEVolumeControlImpl::OutputLevel(int channel, unsigned int &level, bool full_range) {
  if (!CheckInitialized())
    return -1;
  // Handled before the lookup, so -1 never reaches the channel manager; other negative numbers do,
  // like any channel number.
  if (channel == -1) {
    level = full_range ? shared_.output_mixer->GetSpeechOutputLevelFullRange()
                       : shared_.output_mixer->GetSpeechOutputLevel();
    return 0;
  }
  voe::ScopedChannel found(shared_.channel_manager, channel);
  if (found.get() == nullptr) {
    shared_.statistics.SetLastError(VE_CHANNEL_NOT_VALID, kTraceError, "Failed to locate channel");
    return -1;
  }
  level = full_range ? found.get()->GetSpeechOutputLevelFullRange()
                     : found.get()->GetSpeechOutputLevel();
  return 0;
}

int VoEVolumeControlImpl::GetSpeechOutputLevel(int channel, unsigned int &level) {
  return OutputLevel(channel, level, false);
}

int VoEVolumeControlImpl::GetSpeechOutputLevelFullRange(int channel, unsigned int &level) {
  return OutputLevel(channel, level, true);
}

// The scaling is checked before the channel, so a bad scaling for an unknown channel records
// VE_INVALID_ARGUMENT, not VE_CHANNEL_NOT_VALID.
int VoEVolumeControlImpl::SetChannelOutputVolumeScaling(int channel, float scaling) {
  if (!CheckInitialized())
    return -1;
  // Written as a negated range so that NaN is refused too: its comparisons are all false, whereas
  // testing for below 0 or above the maximum would let it through. Both 0 and 10 are accepted.
  if (!(scaling >= 0.0f && scaling <= kMaxScaling)) {
    shared_.statistics.SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                                    "SetChannelOutputVolumeScaling() invalid parameter");
    return -1;
  }
  voe::ScopedChannel found(shared_.channel_manager, channel);
  if (found.get() == nullptr) {
    shared_.statistics.SetLastError(VE_CHANNEL_NOT_VALID, kTraceError, "Failed to locate channel");
    return -1;
  }
  found.get()->SetOutputVolumeScaling(scaling);
  return 0;
}

int VoEVolumeControlImpl::GetChannelOutputVolumeScaling(int channel, float &scaling) {
  if (!CheckInitialized())
    return -1;
  voe::ScopedChannel found(shared_.channel_manager, channel);
  if (found.get() == nullptr) {
    shared_.statistics.SetLastError(VE_CHANNEL_NOT_VALID, kTraceError, "Failed to locate channel");
    return -1;
  }
  // Reached only for a known channel; the earlier returns leave the caller's scaling unchanged.
  scaling = found.get()->GetOutputVolumeScaling();
  return 0;
}

} // namespace webrtc
