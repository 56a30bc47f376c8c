// The enums and records that cross the engine interface (voip2::Voip2 and its callbacks). Plain
// values, usable on any thread. Enums whose values only pass through the interface have a fixed
// 32-bit type and name only the values this library acts on itself. The records that belong to
// a lower subsystem (message kinds, window records, the snap mode, the voice effect) live in its
// headers, included here.
#ifndef LIBVOIP_VOIP2_VOIP_TYPES_H_
#define LIBVOIP_VOIP2_VOIP_TYPES_H_

#include <cstdint>
#include <string>

#include "base/proxy_type.h"
#include "libvoip/voip2/protocol/message_kinds.h"
#include "libvoip/voip2/session_end_code.h"
#include "media/audio_effect.h"
#include "recorder/snap_mode.h"
#include "render/geometry/window_types.h"

namespace voip {

// The voice engine's own device kind; turned into voip2::DeviceType by the same numbers.
enum AudioDeviceType : int32_t {
  kAudioDeviceRecording = 0,
  kAudioDevicePlayback = 1,
};

enum VideoCaptureType : int32_t {
  kVideoCaptureCamera = 0,
  kVideoCaptureVirtualCamera = 1,
  kVideoCaptureDesktop = 2,
};

} // namespace voip

namespace mask {
enum UrhoMaskLoadStatus : int32_t {};
} // namespace mask

namespace voip2 {

enum DeviceType : int32_t {
  AudioRecording = 0,
  AudioPlayback = 1,
  VideoCapturing = 2,
};

enum DeviceStatus : int32_t {
  kDeviceStatusOk = 0,
  kDeviceStatusPlaybackFailed = 3,
  kDeviceStatusCameraStopped = 4,
};

// What a call session reports through VoipObserver::SessionEvent: the page gets the number as
// "session_event". The numbers are fixed; the text after each value names it for a reader (the
// demo's summary prints it). Values of a pair differ by one: the second is the one with video
// (on). From 128 on the event is the session's end code: SessionEndCode (session_end_code.h).
enum SessionEvent : int32_t {
  kEventOutgoingStarted = 0,      // calling (audio)
  kEventOutgoingStartedVideo = 1, // calling with video
  kEventIncoming = 2,             // ringing (audio)
  kEventIncomingVideo = 3,        // ringing with video
  kEventAccepted = 4,             // accepted, no remote video
  kEventAcceptedVideo = 5,        // accepted with remote video
  kEventWeAccepted = 6,           // we accepted (audio)
  kEventWeAcceptedVideo = 7,      // we accepted with video
  kEventMemberSession = 8,        // group member joined (audio)
  kEventMemberSessionVideo = 9,   // group member joined with video
  kEventMediaDisconnected = 20,   // media disconnected
  kEventMediaConnected = 21,      // media connected
  // A path's state: down (not connected), direct over UDP, direct over TCP, relayed.
  kEventAudioPathDown = 22,    // audio path down
  kEventAudioPathUdp = 23,     // audio path direct UDP
  kEventAudioPathTcp = 24,     // audio path direct TCP
  kEventAudioPathRelayed = 25, // audio path relayed
  kEventVideoPathDown = 26,    // video path down
  kEventVideoPathUdp = 27,     // video path direct UDP
  kEventVideoPathTcp = 28,     // video path direct TCP
  kEventVideoPathRelayed = 29, // video path relayed
  kEventZrtpSecure = 30,       // ZRTP secure
  kEventZrtpNotSupported = 31, // ZRTP not supported by the peer: media in the clear
  kEventZrtpNotSecure = 32,    // ZRTP not secure
  kEventRemoteAudioOn = 40,    // remote audio on
  kEventRemoteAudioOff = 41,   // remote audio off
  kEventRemoteVideoOn = 42,    // remote video on
  kEventRemoteVideoOff = 43,   // remote video off
  kEventQualityGood = 44,      // connection quality good
  kEventQualityMedium = 45,    // connection quality medium
  kEventQualityPoor = 46,      // connection quality poor
  kEventMembersChanged = 47,   // the ringing group call's members changed
  kEventNoGroupSupport = 48,   // the peer cannot take part in group calls
  kEventCameraStopped = 49,    // the engine stopped the camera
};

enum SoundEvent : int32_t {};
enum SnapRecordingStatus : int32_t {};
enum VideoDeviceFlashFlags : int32_t {};
enum VideoDeviceTorchFlags : int32_t {};

struct VideoDeviceCapability {
  int32_t flash_modes = 0;
  int16_t location = 0;
};

// Start parameters of Init; the engine keeps a copy.
struct CreatePrms {
  bool init_flag = false;       // handed to the voice engine wrapper's initialisation
  bool reserved_flag = false;   // carried without use
  bool use_audio_files = false; // the two files below replace the settings of the same meaning
  std::string speaker_input_file;
  std::string mic_input_file;
  uint64_t reserved_value = 0;
};

// Sizes of the caller's buffers of GetDevice and GetSAS.
constexpr unsigned kMaxDeviceNameSize = 512;
constexpr unsigned kMaxDeviceIdSize = 512;
constexpr unsigned kSasBufferSize = 128;

} // namespace voip2

#endif // LIBVOIP_VOIP2_VOIP_TYPES_H_
