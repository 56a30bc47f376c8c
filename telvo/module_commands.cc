// The page command table of MyModule: the page's and the test commands, run on the main thread.
#include <cstring>
#include <stdexcept>

#include "telvo/instance.h"
#include "telvo/json_fields.h"
#include "telvo/log.h"
#include "telvo/module.h"
#include "telvo/voip_wrapper.h"

namespace {

constexpr const char *kMasksPeer = "@Lumo";

bool DeviceTypeFromName(const std::string &name, voip2::DeviceType *type) {
  static const struct {
    const char *name;
    voip2::DeviceType type;
  } kTypes[] = {{"audio_recording", voip2::AudioRecording},
                {"audio_playback", voip2::AudioPlayback},
                {"video_capturing", voip2::VideoCapturing}};
  for (const auto &entry : kTypes) {
    if (name == entry.name) {
      *type = entry.type;
      return true;
    }
  }
  return false;
}

const char *VideoKindName(voip::VideoCaptureType kind) {
  switch (kind) {
  case voip::kVideoCaptureCamera:
    return "camera";
  case voip::kVideoCaptureVirtualCamera:
    return "virtual_camera";
  case voip::kVideoCaptureDesktop:
    return "desktop";
  }
  return nullptr;
}

// The engine's name and uid buffers are terminated here whatever the engine wrote.
struct DeviceTexts {
  char name[voip2::kMaxDeviceNameSize] = {};
  char uid[voip2::kMaxDeviceIdSize] = {};
  bool Read(voip2::Voip2 &engine, voip2::DeviceType type, unsigned index) {
    if (!engine.GetDevice(type, index, name, uid))
      return false;
    name[sizeof(name) - 1] = '\0';
    uid[sizeof(uid) - 1] = '\0';
    return true;
  }
};

// A command the page cannot have run: the reason goes to the log and, for a call, to the page.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The page's own text inside an error, shortened: the error goes back to the page and the log.
std::string Quoted(const std::string &text) { return "'" + text.substr(0, 64) + "'"; }

} // namespace

// Every call is answered exactly once: with what the command answers, with "error" when it
// failed, or with an empty object when it has nothing to say.
void MyModule::OnMessage(const nlohmann::json &data, bool expectsReply,
                         const ReplyFunction &reply) {
  bool answered = false;
  ReplyFunction answer;
  if (expectsReply && reply) {
    answer = [&answered, &reply](const nlohmann::json &payload) {
      if (!answered)
        reply(payload);
      answered = true;
    };
  }
  const std::string error = RunCommand(data, expectsReply, answer);
  if (answer && !answered)
    answer(error.empty() ? nlohmann::json::object() : nlohmann::json({{"error", error}}));
}

std::string MyModule::RunCommand(const nlohmann::json &data, bool expectsReply,
                                 const ReplyFunction &answer) {
  const auto found = data.find("command");
  if (found == data.end())
    return "no command";
  if (!found->is_string())
    return "command is not a text";
  const std::string &command = found->get_ref<const std::string &>();
  try {
    if (!HandleTestCommand(command, data, answer) &&
        !HandlePageCommand(command, data, expectsReply, answer))
      return "unknown command";
    return std::string();
  } catch (const CommandError &error) {
    TELVO_ERROR("%s", error.what());
    return error.what();
  } catch (const std::exception &error) {
    TELVO_ERROR("command %s failed: %s", command.substr(0, 64).c_str(), error.what());
    return error.what();
  }
}

voip2::Voip2 &MyModule::Engine() const {
  voip2::Voip2 *voip = voipWrapper_ ? voipWrapper_->voip() : nullptr;
  if (!voip)
    throw std::runtime_error("no engine");
  return *voip;
}

MyInstance &MyModule::RegisteredInstance(int type) const {
  MyInstance *found = FindInstance(type);
  if (!found)
    throw CommandError(type == 1 ? "main instance not found" : "secondary instance not found");
  return *found;
}

bool MyModule::HandleTestCommand(const std::string &command, const nlohmann::json &data,
                                 const ReplyFunction &answer) {
  if (command == "reply_something") {
    if (answer)
      answer({{"id", 1}, {"name", "Ada Lovelace"}, {"text", "this is reply from nacl"}});
  } else if (command == "test_callandwait") {
    bridge_->CallPage({{"command", "reply_something"}});
  } else if (command == "test_int") {
    TELVO_LOG("s_int=%s, i_int=%d", GetJsonString(data, "int").c_str(), GetJsonInt(data, "int"));
  } else if (command == "call_start") {
    voip2::Voip2 &engine = Engine();
    voipWrapper_->SelectDefaultDevices();
    engine.CallStart(kMasksPeer, nullptr, nullptr);
    for (int type : {1, 2}) {
      if (MyInstance *instance = FindInstance(type))
        instance->addView();
    }
  } else if (command == "call_stop") {
    Engine().CallStopAll();
    for (int type : {1, 2}) {
      if (MyInstance *instance = FindInstance(type))
        instance->removeView();
    }
  } else if (command == "enum_devices") {
    voip2::Voip2 &engine = Engine();
    const unsigned count = engine.GetDeviceCount(voip2::VideoCapturing);
    for (unsigned index = 0; index < count; ++index) {
      DeviceTexts device;
      if (!device.Read(engine, voip2::VideoCapturing, index))
        continue;
      TELVO_LOG("[%d] %s  |  %s", static_cast<int>(index), device.name, device.uid);
      voip::VideoCaptureType kind;
      if (engine.GetVideoDeviceType(device.uid, &kind))
        TELVO_LOG("vc=%d", static_cast<int>(kind));
    }
  } else {
    return false;
  }
  return true;
}

bool MyModule::HandlePageCommand(const std::string &command, const nlohmann::json &data,
                                 bool expectsReply, const ReplyFunction &answer) {
  using telvo::OptionalBool;
  using telvo::OptionalInt;
  using telvo::RequireName;
  if (command == "voip_setAccount") {
    const std::string id = RequireName(data, "id");
    Engine().SetAccount(id.c_str(), voip2::kAccountNative);
    TELVO_LOG("voip_setAccount done, user_id=%s", id.c_str());
  } else if (command == "voip_data") {
    // Signalling bytes go on with their length, so a NUL in them cuts nothing.
    const std::string text = telvo::RequireText(data, "data");
    Engine().ReadVoipMsg(voip2::kIncomingNative, text.data(), static_cast<unsigned>(text.size()),
                         nullptr);
  } else if (command == "voip_callStart" || command == "voip_callAccept") {
    const bool video = OptionalBool(data, "video", false);
    const std::string id = RequireName(data, "id");
    voip2::Voip2 &voip = Engine();
    voip.EnableOutgoingVideo(video);
    if (command == "voip_callStart") {
      voip.CallStart(id.c_str(), nullptr, nullptr);
      TELVO_LOG("voip_callStart id=%s done", id.c_str());
    } else {
      voip.CallAccept(id.c_str());
      TELVO_LOG("voip_callAccept id=%s done", id.c_str());
    }
  } else if (command == "voip_callStop") {
    Engine().CallStopAll();
  } else if (command == "voip_callDecline") {
    const std::string id = RequireName(data, "id");
    const bool busy = OptionalBool(data, "busy", false);
    Engine().CallDecline(id.c_str(), busy);
    TELVO_LOG("voip_callDecline id=%s done", id.c_str());
  } else if (command == "voip_enableOutgoingVideo") {
    Engine().EnableOutgoingVideo(OptionalBool(data, "enable", false));
  } else if (command == "voip_enableOutgoingAudio") {
    Engine().EnableOutgoingAudio(OptionalBool(data, "enable", false));
  } else if (command == "voip_enableRtpDump") {
    Engine().EnableRtpDump(OptionalBool(data, "enable", false));
  } else if (command == "voip_setDevice") {
    const voip2::DeviceType type = ReadDeviceType(data, true);
    const std::string uid = RequireName(data, "uid");
    if (uid.size() >= voip2::kMaxDeviceIdSize)
      throw CommandError("uid is longer than " + std::to_string(voip2::kMaxDeviceIdSize - 1) +
                         " bytes");
    Engine().SetDevice(type, uid.c_str());
  } else if (command == "voip_muteMic") {
    const bool mute = OptionalBool(data, "mute", false);
    voip2::Voip2 &voip = Engine();
    voip.SetDeviceMute(voip2::AudioRecording, mute);
    if (answer)
      answer({{"muted", voip.GetDeviceMute(voip2::AudioRecording)}});
  } else if (command == "voip_isMicMuted") {
    if (answer)
      answer({{"muted", Engine().GetDeviceMute(voip2::AudioRecording)}});
  } else if (command == "voip_isGLAvailable") {
    if (answer)
      answer({{"available", RegisteredInstance(1).IsGLAvailable()}});
  } else if (command == "voip_enumDevices") {
    if (expectsReply)
      AnswerDeviceList(ReadDeviceType(data, false), answer);
  } else if (command == "voip_getSAS") {
    if (!expectsReply)
      return true;
    const std::string id = RequireName(data, "id");
    char sas[voip2::kSasBufferSize] = {};
    if (!Engine().GetSAS(id.c_str(), sas))
      throw CommandError("no short authentication string for the peer");
    sas[sizeof(sas) - 1] = '\0';
    if (answer)
      answer({{"sas", sas}});
  } else if (command == "voip_mainWindowAdd" || command == "voip_secondaryWindowAdd") {
    MyInstance &target = RegisteredInstance(command == "voip_mainWindowAdd" ? 1 : 2);
    Engine();
    target.addView();
  } else if (command == "voip_mainWindowRemove" || command == "voip_secondaryWindowRemove") {
    RegisteredInstance(command == "voip_mainWindowRemove" ? 1 : 2).removeView();
  } else if (command == "voip_snapStart") {
    // A snap of the masks session: its pieces come back as "voip_snapStatus" events.
    const std::string id = RequireName(data, "id");
    const int32_t mode = OptionalInt(data, "mode", 0);
    if (mode < 0 || mode > 2)
      throw CommandError("mode must be 0, 1 or 2");
    Engine().SnapStart(id.c_str(), OptionalBool(data, "thumbnail", false),
                       static_cast<voip::VoipSnapMode>(mode), OptionalInt(data, "duration", 0));
    TELVO_LOG("voip_snapStart id=%s done", id.c_str());
  } else if (command == "voip_snapStop") {
    // Without an id the running snap stops; with "cancel" nothing is written.
    const std::string id =
        data.contains("id") ? telvo::RequireNameOrEmpty(data, "id") : std::string();
    Engine().SnapStop(id.c_str(), OptionalBool(data, "cancel", false));
  } else if (command == "voip_setSound") {
    // An empty file name takes the event's sound away.
    const std::string filename = telvo::RequireNameOrEmpty(data, "filename");
    const int32_t event = OptionalInt(data, "sound_event", 0);
    Engine().SetSound(static_cast<voip2::SoundEvent>(event), filename.c_str(), nullptr, 0);
  } else {
    return false;
  }
  return true;
}

voip2::DeviceType MyModule::ReadDeviceType(const nlohmann::json &data, bool quote_name) const {
  const std::string name = telvo::RequireText(data, "device_type");
  voip2::DeviceType type;
  if (!DeviceTypeFromName(name, &type))
    throw CommandError(quote_name ? "device_type " + Quoted(name) + " is not supported"
                                  : "device_type is not supported");
  return type;
}

void MyModule::AnswerDeviceList(voip2::DeviceType type, const ReplyFunction &answer) {
  voip2::Voip2 &voip = Engine();
  nlohmann::json devices = nlohmann::json::array();
  const unsigned count = voip.GetDeviceCount(type);
  for (unsigned index = 0; index < count; ++index) {
    DeviceTexts device;
    if (!device.Read(voip, type, index))
      continue;
    nlohmann::json entry = {{"name", device.name}, {"uid", device.uid}};
    voip::VideoCaptureType kind;
    if (type == voip2::VideoCapturing && voip.GetVideoDeviceType(device.uid, &kind)) {
      if (const char *kind_name = VideoKindName(kind))
        entry["type"] = kind_name;
    }
    devices.push_back(std::move(entry));
  }
  if (answer)
    answer(devices);
}
