// A GMock double of the engine interface for the plugin's tests. Any thread, like the engine.
#ifndef TELVO_MOCK_VOIP2_H_
#define TELVO_MOCK_VOIP2_H_

#include <gmock/gmock.h>

#include "libvoip/voip2/voip2.h"

namespace voip2 {

// Each MOCK_METHOD overrides a virtual of Voip2, so a signature that drifts from the interface
// stops the build. The double keeps no engine state: without an action set by the test, a call
// returns false, 0 or 0.0f and leaves its output arguments unwritten. Text arguments are plain
// pointers, so a test compares their content with StrEq; a bare literal would compare addresses.
// Set expectations before the code under test makes its calls.
class MockVoip2 : public Voip2 {
public:
  // GMock checks the expectations when the mock is destroyed, so a mock that outlives its test
  // reports missing calls late or not at all.
  ~MockVoip2() override = default;

  MOCK_METHOD(bool, Init, (bool unused_flag, const CreatePrms *create_prms), (override));
  MOCK_METHOD(void, SetAccount, (const char *account_id, AccountType type), (override));
  MOCK_METHOD(void, EnableMessageAcks, (), (override));
  // The default answer is false, so code that checks for a started thread needs Return(true).
  MOCK_METHOD(bool, StartServiceThread, (), (override));
  MOCK_METHOD(void, DisableAllocRequest, (), (override));
  MOCK_METHOD(void, EnableOsStateQuery, (bool notify), (override));
  MOCK_METHOD(void, DisableCameraAutoStop, (), (override));
  MOCK_METHOD(void, SetSoundMgrFlag, (), (override));
  MOCK_METHOD(void, SetCodecMgrSeconds, (unsigned seconds), (override));
  MOCK_METHOD(void, SetMinimalBandwidthMode, (bool on), (override));
  MOCK_METHOD(void, EnableRtpDump, (bool on), (override));
  MOCK_METHOD(void, SetLayoutOption, (bool on), (override));
  // By default 0, with which "voip_enumDevices" never enters its loop and answers an empty array.
  MOCK_METHOD(unsigned, GetDeviceCount, (DeviceType type), (override));
  // An action that returns true should also fill both buffers, of kMaxDeviceNameSize and
  // kMaxDeviceIdSize bytes when DeviceTexts calls. On the default false the command table skips
  // that index.
  MOCK_METHOD(bool, GetDevice, (DeviceType type, unsigned index, char *name, char *id), (override));
  // On the default false the device is still listed, but without its "type" field.
  MOCK_METHOD(bool, GetVideoDeviceType, (const char *device_id, voip::VideoCaptureType *type),
              (override));
  MOCK_METHOD(void, SetDevice, (DeviceType type, const char *device_id), (override));
  MOCK_METHOD(void, SetDeviceMute, (DeviceType type, bool mute), (override));
  // Not linked to SetDeviceMute: after "voip_muteMic" with true, the page is told "muted": false
  // unless the test makes this return true.
  MOCK_METHOD(bool, GetDeviceMute, (DeviceType type), (override));
  MOCK_METHOD(void, SetDeviceVolume, (DeviceType type, float volume), (override));
  MOCK_METHOD(float, GetDeviceVolume, (DeviceType type), (override));
  MOCK_METHOD(void, SetProxy,
              (voip::ProxyType type, const char *address, const char *user, const char *password),
              (override));
  // The "voip_setSound" command passes a null vibration with a count of 0, and an empty path when
  // the sound is to go.
  MOCK_METHOD(void, SetSound,
              (SoundEvent event, const char *path, const unsigned *vibration,
               unsigned vibration_count),
              (override));
  MOCK_METHOD(void, SetSoundFromMemory,
              (SoundEvent event, const void *data, unsigned length, const unsigned *vibration,
               unsigned vibration_count, unsigned value),
              (override));
  MOCK_METHOD(void, SetUserSoundOption, (const char *peer_id, bool muted), (override));
  MOCK_METHOD(void, EnableSounds, (bool mute_all), (override));
  MOCK_METHOD(void, SetSoundMode, (bool mode_one), (override));
  // The bytes may hold a NUL, so match them by length and not as a C string. The "voip_data"
  // command passes a null sender.
  MOCK_METHOD(void, ReadVoipMsg,
              (VoipIncomingMsg kind, const void *data, unsigned length, const char *sender),
              (override));
  MOCK_METHOD(void, ReadVoipBlob, (const void *data, unsigned length, const char *text),
              (override));
  MOCK_METHOD(void, SetMessageResult, (unsigned message_index, bool delivered), (override));
  MOCK_METHOD(void, EnableOutgoingAudio, (bool on), (override));
  MOCK_METHOD(void, EnableOutgoingVideo, (bool on), (override));
  // The command table passes null for both unused arguments. The peer id points into a string that
  // lives just for the command, so an action that keeps it must copy the text.
  MOCK_METHOD(void, CallStart, (const char *peer_id, const void *unused_a, const void *unused_b),
              (override));
  // "voip_callAccept" calls EnableOutgoingVideo first; a test that cares about this order needs
  // InSequence.
  MOCK_METHOD(void, CallAccept, (const char *peer_id), (override));
  MOCK_METHOD(void, CallDecline, (const char *peer_id, bool busy), (override));
  MOCK_METHOD(void, CallStopAll, (), (override));
  MOCK_METHOD(void, SetVideoCaptureSize, (unsigned width, unsigned height), (override));
  MOCK_METHOD(void, SetVideoSendSize, (unsigned width, unsigned height), (override));
  MOCK_METHOD(void, EnableVideoOption, (bool on), (override));
  MOCK_METHOD(void, SnapStart, (const char *peer_id, bool flag, voip::VoipSnapMode mode, int value),
              (override));
  // The peer id is an empty string, not null, when the page names no snap.
  MOCK_METHOD(void, SnapStop, (const char *peer_id, bool flag), (override));
  MOCK_METHOD(void, RefreshCameraState, (), (override));
  MOCK_METHOD(void, SetVideoDeviceFlags,
              (VideoDeviceFlashFlags flash, VideoDeviceTorchFlags torch, bool flag_a, bool flag_b),
              (override));
  // Without an action the caller's pointer keeps the value it had before the call.
  MOCK_METHOD(void, GetSessionPeers, (const char *peer_id, char **peers), (override));
  MOCK_METHOD(void, SendDtmf, (const char *peer_id, int event_code, int value_a, int value_b),
              (override));
  // The default false makes "voip_getSAS" answer with an error. An action that returns true writes
  // into a buffer of kSasBufferSize bytes.
  MOCK_METHOD(bool, GetSAS, (const char *peer_id, char *sas), (override));
  MOCK_METHOD(void, WindowAdd, (void *window, const WindowSettings *settings), (override));
  MOCK_METHOD(void, WindowRemove, (void *window), (override));
  MOCK_METHOD(void, WindowSetPicture, (void *window, void *bitmap), (override));
  MOCK_METHOD(void, WindowSetAvatar,
              (const char *peer_id, void *bitmap, AvatarType type, voip::WindowThemeType theme,
               int radius, int value, unsigned softness),
              (override));
  MOCK_METHOD(void, WindowSetAvatarRgba,
              (const char *peer_id, const unsigned char *rgba, int width, int height,
               AvatarType type, voip::WindowThemeType theme, int radius, int value,
               unsigned softness),
              (override));
  MOCK_METHOD(void, SetOrientation, (voip::OrientationMode mode), (override));
  MOCK_METHOD(void, WindowSetPeerText, (void *window, const char *text, bool flag), (override));
  MOCK_METHOD(void, WindowSetPeerCaption, (void *window, const char *text, bool flag), (override));
  MOCK_METHOD(void, WindowSetLayoutParams,
              (void *window, bool flag, unsigned a, unsigned b, unsigned c, unsigned d, bool flag_a,
               bool flag_b),
              (override));
  MOCK_METHOD(void, SetButtonPosition,
              (voip::ButtonType button, voip::ButtonPosition position, int x, int y), (override));
  MOCK_METHOD(void, ShowButton, (voip::ButtonType button, bool show), (override));
  MOCK_METHOD(void, WindowSetTheme, (void *window, voip::WindowThemeType theme, bool flag),
              (override));
  MOCK_METHOD(void, WindowSetCaption, (void *window, const char *caption), (override));
  MOCK_METHOD(void, SetCameraOption1, (const char *text), (override));
  MOCK_METHOD(void, Reserved59, (), (override));
  MOCK_METHOD(void, SetCameraOption2, (const char *text), (override));
  MOCK_METHOD(void, SetAudioEffect, (int slot, voip::e_AudioEffect effect), (override));
  MOCK_METHOD(void, SetAudioEffectLevel, (float level), (override));
  MOCK_METHOD(void, StatSetPeerValue, (const char *key, unsigned value, const char *text),
              (override));
  MOCK_METHOD(void, StatSetInfo, (const char *text), (override));
  MOCK_METHOD(void, StatSetPair, (const char *key, const char *value), (override));
};

} // namespace voip2

#endif // TELVO_MOCK_VOIP2_H_
