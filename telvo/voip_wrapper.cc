/*
 * Gets an engine through a replaceable process-wide factory, passes the wrapper to it as both
 * connection and observer, and turns most callbacks into one JSON object keyed by "command". All
 * posted events leave through one helper and the bridge, while some callbacks only write a log
 * line or do nothing. Setup is ordered: create, then Init, then the service thread and the audio
 * and camera switches. A wrapper may therefore hold no engine, one whose Init failed, or a fully
 * started one, and the code that touches the engine checks only for the first case.
 */
#include "telvo/voip_wrapper.h"

#include "base/base64.h"
#include "telvo/log.h"
#include "telvo/nacl_bridge.h"

#include <cstdlib>

namespace {

// Handed to the engine's Create as its third argument.
constexpr const char *kBuildTag = "QRD_PP_build_10";

// Building a std::string from a null pointer is undefined, so the engine's C strings pass through
// here before they reach a log line or an event; null becomes "".
std::string Text(const char *text) { return text ? std::string(text) : std::string(); }

} // namespace

std::string VoipWrapper::CallServiceHost() {
  // A variable that is set but empty counts as unset here, so an empty TELVO_STAT_HOST still
  // yields the default host.
  const char *host = std::getenv(kStatHostVariable);
  return host && *host ? std::string(host) : std::string(kDefaultCallServiceHost);
}

std::string VoipWrapper::EngineSettings() {
  // Unset and empty both come back as "", which the default factory turns into a null settings
  // argument.
  const char *settings = std::getenv(kSettingsVariable);
  return settings ? std::string(settings) : std::string();
}

VoipWrapper::EngineFactory &VoipWrapper::ProcessEngineFactory() {
  // The static is built once, on first use, and returned by mutable reference, so a replacement
  // affects wrappers made later and also the destruction of those already alive.
  static EngineFactory factory{[](voip2::VoipConnection *connection, voip2::VoipObserver *observer,
                                  const std::string &path) {
                                 // Kept in a named string because the pointer taken from it must
                                 // stay valid until Create returns. The temporary from
                                 // CallServiceHost() lasts just as long, to the end of the full
                                 // expression.
                                 const std::string settings = EngineSettings();
                                 return voip2::Voip2::Create(
                                     connection, observer, kBuildTag, path.c_str(),
                                     CallServiceHost().c_str(), nullptr,
                                     settings.empty() ? nullptr : settings.c_str(), nullptr);
                               },
                               [](voip2::Voip2 *engine) { voip2::Voip2::Destroy(engine); }};
  return factory;
}

// bridge_ is set before the factory runs, so a callback arriving during creation already finds it.
// The bridge is not owned and must outlive the engine.
VoipWrapper::VoipWrapper(const std::string &path, NaclBridge *bridge) : bridge_(bridge) {
  TELVO_LOG("VoipWrapper init");
  const EngineFactory &factory = ProcessEngineFactory();
  // An empty create function and one that returns null end the same way: voip_ stays null, and the
  // destructor and SelectDefaultDevices do nothing.
  voip_ = factory.create ? factory.create(this, this, path) : nullptr;
  if (!voip_) {
    TELVO_ERROR("Failed to initialize voip");
    return;
  }
  if (!voip_->Init(false, nullptr)) {
    // The engine stays and still takes the page's commands.
    TELVO_ERROR("Failed to initialize voip");
    // Leaves before the service thread and the switches below, but voip_ is not null, so voip()
    // still returns the engine and the destructor still destroys it.
    return;
  }
  voip_->StartServiceThread();
  voip_->SetSoundMgrFlag();
  voip_->DisableCameraAutoStop();
  voip_->DisableAllocRequest();
  voip_->EnableOutgoingAudio(true);
  TELVO_LOG("successfully initialized Voip2 instance. path: %s", path.c_str());
}

VoipWrapper::~VoipWrapper() {
  if (!voip_)
    return;
  // The factory is looked up again here, not remembered from construction, so the one that created
  // the engine must still be in place. Its destroy must be set too: calling an empty std::function
  // throws, which in a destructor ends the process.
  ProcessEngineFactory().destroy(voip_);
  voip_ = nullptr;
  TELVO_LOG("voip destroyed");
}

void VoipWrapper::SelectDefaultDevices() {
  if (!voip_)
    return;
  // Picks the device at index 0 for camera, microphone and speaker separately. A type whose
  // GetDevice fails is skipped and keeps its present setting, without stopping the others.
  for (voip2::DeviceType type :
       {voip2::VideoCapturing, voip2::AudioRecording, voip2::AudioPlayback}) {
    char name[voip2::kMaxDeviceNameSize] = {};
    char uid[voip2::kMaxDeviceIdSize] = {};
    if (!voip_->GetDevice(type, 0, name, uid))
      continue;
    uid[sizeof(uid) - 1] = '\0'; // the engine may fill the whole buffer
    voip_->SetDevice(type, uid);
  }
}

// Runs on the thread of the calling callback and reads only bridge_, which does not change after
// construction.
void VoipWrapper::Post(const nlohmann::json &event) { bridge_->PostMessage(event); }

void VoipWrapper::SendVoipMsg(const char *account_id, voip2::VoipOutgoingMsg kind, const char *data,
                              unsigned length, unsigned message_index) {
  TELVO_LOG("[VoipConnection] SendVoipMsg");
  // The string is built from pointer and length, so zero bytes inside the message survive. The
  // "data" key is there even for an empty message, as "".
  Post({{"command", "voip_data"},
        {"from", Text(account_id)},
        {"data", data && length ? std::string(data, length) : std::string()},
        {"msg_idx", message_index},
        {"voipOutgoingMsg", static_cast<int32_t>(kind)}});
}

void VoipWrapper::DeviceListChanged(voip2::DeviceType type) {
  TELVO_LOG("[VoipObserver] DeviceListChanged, deviceType=%u", static_cast<unsigned>(type));
  // The JSON library makes an object of a brace list only when every element is a pair starting
  // with a string; one element without a key would turn the whole event into an array.
  Post({{"command", "device_list_changed"}, {"device_type", static_cast<int32_t>(type)}});
}

void VoipWrapper::DeviceStatusChanged(voip2::DeviceType type, const char *device_id,
                                      voip2::DeviceStatus status) {
  TELVO_LOG("[VoipObserver] DeviceStatusChanged, deviceType=%d, uid=%s, deviceStatus=%d",
            static_cast<int>(type), Text(device_id).c_str(), static_cast<int>(status));
  Post({{"command", "device_status_changed"},
        {"device_type", static_cast<int32_t>(type)},
        {"uid", Text(device_id)},
        {"device_status", static_cast<int32_t>(status)}});
}

void VoipWrapper::AudioDeviceVolumeChanged(voip2::DeviceType type, float volume) {
  TELVO_LOG("[VoipObserver] AudioDeviceVolumeChanged, deviceType=%d, volume=%f",
            static_cast<int>(type), volume);
  // Widening keeps the float's exact value, so 0.1f reaches the page as about 0.100000001, not
  // 0.1.
  Post({{"command", "audio_device_volume_changed"},
        {"device_type", static_cast<int32_t>(type)},
        {"volume", static_cast<double>(volume)}});
}

void VoipWrapper::AudioDeviceMuteChanged(voip2::DeviceType type, bool muted) {
  TELVO_LOG("[VoipObserver] AudioDeviceMuteChanged, deviceType=%d, mute=%d", static_cast<int>(type),
            muted ? 1 : 0);
  // The flag travels as the number 1 or 0, not as a JSON boolean, and the page has to compare it
  // that way; speakerphone_on does the same.
  Post({{"command", "audio_device_mute_changed"},
        {"device_type", static_cast<int32_t>(type)},
        {"mute", muted ? 1 : 0}});
}

void VoipWrapper::AudioDeviceSpeakerphoneChanged(bool on) {
  TELVO_LOG("[VoipObserver] AudioDeviceSpeakerphoneChanged, speakerphoneOn=%d", on ? 1 : 0);
  Post({{"command", "audio_device_speakerphone_changed"}, {"speakerphone_on", on ? 1 : 0}});
}

void VoipWrapper::VideoDeviceCapabilityChanged(const char *device_id,
                                               voip2::VideoDeviceCapability) {
  TELVO_LOG("[VoipObserver] VideoDeviceCapabilityChanged, camera_uid=%s", Text(device_id).c_str());
  // The capability itself is not forwarded; the page learns only which camera changed.
  Post({{"command", "video_device_capability_changed"}, {"uid", Text(device_id)}});
}

void VoipWrapper::RenderMouseTap(const char *, void *, voip2::MouseTap, voip2::ViewArea) {
  TELVO_LOG("[VoipObserver] RenderMouseTap");
}

void VoipWrapper::ButtonPressed(const char *, void *, voip::ButtonType) {
  TELVO_LOG("[VoipObserver] ButtonPressed");
}

void VoipWrapper::MissedCall(const char *account_id, const char *peer_id, const char *call_id,
                             unsigned timestamp) {
  TELVO_LOG("[VoipObserver] MissedCall, account_uid=%s, user_id=%s, call_id=%s, timestamp=%d",
            Text(account_id).c_str(), Text(peer_id).c_str(), Text(call_id).c_str(),
            static_cast<int>(timestamp));
  // Null ids become empty strings, so all the keys are present in each event.
  Post({{"command", "missed_call"},
        {"account_uid", Text(account_id)},
        {"user_id", Text(peer_id)},
        {"call_id", Text(call_id)},
        {"timestamp", timestamp}});
}

// The call id parameter is ignored, so the page can match the event only by account and peer.
void VoipWrapper::SessionEvent(const char *account_id, const char *peer_id, const char *,
                               voip2::SessionEvent event) {
  TELVO_LOG("[VoipObserver] SessionEvent: account_uid=%s, user_id=%s, sessionEvent=%u",
            Text(account_id).c_str(), Text(peer_id).c_str(), static_cast<unsigned>(event));
  Post({{"command", "voip_sessionEvent"},
        {"account_uid", Text(account_id)},
        {"user_id", Text(peer_id)},
        {"session_event", static_cast<int32_t>(event)}});
}

void VoipWrapper::FrameSizeChanged(void *, float) { TELVO_LOG("[VoipObserver] FrameSizeChanged"); }

void VoipWrapper::VideoStreamChanged(const char *, void *, bool) {
  TELVO_LOG("[VoipObserver] VideoStreamChanged");
}

void VoipWrapper::InterruptByGsmCall(bool) { TELVO_LOG("[VoipObserver] InterruptByGsmCall"); }

void VoipWrapper::MinimalBandwidthMode_StateChanged(bool) {
  TELVO_LOG("[VoipObserver] MinimalBandwidthMode_StateChanged");
}

// A snap's data (status 1: "value_a" is the piece's offset in the file, "value_b" its size) goes
// to the page in Base64, which assembles the file; the other statuses carry no bytes.
void VoipWrapper::SnapRecordingStatusChanged(const char *peer_id, voip2::SnapRecordingStatus status,
                                             unsigned value_a, unsigned value_b,
                                             const unsigned char *data, unsigned length) {
  if (status != kSnapData)
    TELVO_LOG("[VoipObserver] SnapRecordingStatusChanged, id=%s, status=%d, values=%u %u",
              Text(peer_id).c_str(), static_cast<int>(status), value_a, value_b);
  // Kept in a variable because "data" is added only when there are bytes.
  nlohmann::json event = {{"command", "voip_snapStatus"},
                          {"id", Text(peer_id)},
                          {"status", static_cast<int32_t>(status)},
                          {"value_a", value_a},
                          {"value_b", value_b}};
  // Tests the bytes, not the status: a piece that arrives empty is posted without a "data" key,
  // not with an empty one.
  if (data && length) {
    std::string encoded;
    // Base64 turns every 3 bytes into 4 characters, so a 3000-byte piece adds 4000 characters to
    // the event.
    talk_base::Base64::EncodeFromArray(data, length, &encoded);
    event["data"] = std::move(encoded);
  }
  Post(event);
}

// The page has no use for the camera, snapshot picture and mask notifications.
void VoipWrapper::CameraPicture(const unsigned char *, unsigned, unsigned, unsigned) {}
// Unlike RenderMouseTap or ButtonPressed, these leave no log line, so a log does not show whether
// the engine called them.
void VoipWrapper::SnapPicture(const unsigned char *, unsigned, unsigned, unsigned) {}
void VoipWrapper::MaskStateChanged(bool, const char *) {}
void VoipWrapper::MaskFlagChanged(bool) {}
void VoipWrapper::MaskLoadStatus(const char *, mask::UrhoMaskLoadStatus) {}
void VoipWrapper::MaskValue(unsigned) {}
