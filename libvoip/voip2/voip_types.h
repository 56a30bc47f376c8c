// The enums and records that cross the engine interface (voip2::Voip2 and its callbacks). Plain
// values, usable on any thread. Enums whose values only pass through the interface have a fixed
// 32-bit type and name only the values this library acts on itself.
#ifndef LIBVOIP_VOIP2_VOIP_TYPES_H_
#define LIBVOIP_VOIP2_VOIP_TYPES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/proxy_type.h"
#include "media/audio_effect.h"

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

enum ButtonType : int32_t {};
enum ButtonPosition : int32_t {};
enum WindowThemeType : int32_t {};
enum OrientationMode : int32_t {};
enum VoipSnapMode : int32_t {};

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

// The account's transport; it chooses the signalling writer and reader.
enum AccountType : int32_t {
  kAccountSefa = 0,
  kAccountBrel = 1,
  kAccountNative = 2,
  kAccountTrelo = 3,
};

// Kinds of incoming and outgoing signalling messages; the host passes 30 for the page's messages.
enum VoipIncomingMsg : int32_t {
  kIncomingSefaEvents = 0,
  kIncomingSefaConfig = 1,
  kIncomingBrelConfig = 10,
  kIncomingBrelInvite = 11,
  kIncomingBrelCall = 12,
  kIncomingTreloConfig = 20,
  kIncomingTreloCall = 21,
  kIncomingNative = 30,
};
enum VoipOutgoingMsg : int32_t {
  kOutgoingSefaConfig = 0,
  kOutgoingSefaInvite = 1,
  kOutgoingSefaAccept = 2,
  kOutgoingSefaPerson = 1,    // invite, accept, decline, transport message to a person
  kOutgoingSefaGroupChat = 2, // invite, decline, transport message to a group chat
  kOutgoingBrelConfig = 10,
  kOutgoingBrelInvite = 11,
  kOutgoingBrelCall = 12,
  kOutgoingTreloIceConfig = 20,
  kOutgoingTreloPstnConfig = 21,
  kOutgoingTreloCall = 22,
  kOutgoingNative = 30,
};

enum DeviceStatus : int32_t {
  kDeviceStatusOk = 0,
  kDeviceStatusPlaybackFailed = 3,
  kDeviceStatusCameraStopped = 4,
};

enum SessionEvent : int32_t {};
enum SoundEvent : int32_t {};
enum SnapRecordingStatus : int32_t {};
enum MouseTap : int32_t {};
enum ViewArea : int32_t {};
enum AvatarType : int32_t {};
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

// Settings of a render window: button images (bitmap handles), colours and per-state layout
// tables. The window operations read it; it is copied whole into the message of WindowAdd.
struct WindowSettings {
  struct StateGroup {
    void *bitmaps[15] = {};
    int32_t value = 0;
    uint32_t flags[8] = {};
  };
  StateGroup states[7];
  void *group_a_bitmaps[4] = {};
  void *group_b_bitmaps[4] = {};
  void *extra_bitmap = nullptr;
  int32_t option = 0;
  // Window-wide switches: the window never shows "@preview", or shows nothing else.
  int32_t no_self_view = 0;
  int32_t self_view_only = 0;
  // Per-theme layout values, indexed by voip::WindowThemeType.
  struct Theme {
    int32_t hide_self_view = 0; // compared with 1 by the renderer
    int32_t layout_type = 0;    // 0 the main window's layout, 1 the secondary window's
  };
  Theme themes[7];
};

// A 32-bit RGBA picture handed to the engine with a window or avatar operation; the engine owns
// it once the operation runs.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba; // width * height * 4 bytes
};

// Sizes of the caller's buffers of GetDevice and GetSAS.
constexpr unsigned kMaxDeviceNameSize = 512;
constexpr unsigned kMaxDeviceIdSize = 512;
constexpr unsigned kSasBufferSize = 128;

} // namespace voip2

#endif // LIBVOIP_VOIP2_VOIP_TYPES_H_
