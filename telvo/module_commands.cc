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

void Answer(const NaclBridgeListener::ReplyFunction &reply, const nlohmann::json &payload) {
  if (!reply)
    throw std::logic_error("no reply function for this message");
  reply(payload);
}

} // namespace

void MyModule::OnMessage(const nlohmann::json &data, bool expectsReply,
                         const ReplyFunction &reply) {
  const std::string command = GetJsonString(data, "command");
  if (command.empty() || HandleTestCommand(command, data, expectsReply, reply))
    return;
  try {
    HandlePageCommand(command, data, expectsReply, reply);
  } catch (const std::exception &error) {
    TELVO_ERROR("command %s failed: %s", command.c_str(), error.what());
  }
}

bool MyModule::HandleTestCommand(const std::string &command, const nlohmann::json &data,
                                 bool expectsReply, const ReplyFunction &reply) {
  voip2::Voip2 *engine = voipWrapper_ ? voipWrapper_->voip() : nullptr;
  const bool needs_engine =
      command == "call_start" || command == "call_stop" || command == "enum_devices";
  if (needs_engine && !engine) {
    TELVO_ERROR("command %s failed: %s", command.c_str(), "no engine");
    return true;
  }
  if (command == "reply_something") {
    if (expectsReply && reply)
      reply({{"id", 1}, {"name", "Ada Lovelace"}, {"text", "this is reply from nacl"}});
  } else if (command == "test_callandwait") {
    bridge_->CallPage({{"command", "reply_something"}});
  } else if (command == "test_int") {
    TELVO_LOG("s_int=%s, i_int=%d", GetJsonString(data, "int").c_str(), GetJsonInt(data, "int"));
  } else if (command == "call_start") {
    voipWrapper_->SelectDefaultDevices();
    engine->CallStart(kMasksPeer, nullptr, nullptr);
    for (int type : {1, 2}) {
      if (MyInstance *instance = FindInstance(type))
        instance->addView();
    }
  } else if (command == "call_stop") {
    engine->CallStopAll();
    for (int type : {1, 2}) {
      if (MyInstance *instance = FindInstance(type))
        instance->removeView();
    }
  } else if (command == "enum_devices") {
    const unsigned count = engine->GetDeviceCount(voip2::VideoCapturing);
    for (unsigned index = 0; index < count; ++index) {
      DeviceTexts device;
      if (!device.Read(*engine, voip2::VideoCapturing, index))
        continue;
      TELVO_LOG("[%d] %s  |  %s", static_cast<int>(index), device.name, device.uid);
      voip::VideoCaptureType kind;
      if (engine->GetVideoDeviceType(device.uid, &kind))
        TELVO_LOG("vc=%d", static_cast<int>(kind));
    }
  } else {
    return false;
  }
  return true;
}

void MyModule::HandlePageCommand(const std::string &command, const nlohmann::json &data,
                                 bool expectsReply, const ReplyFunction &reply) {
  // Errors the table names are logged as they stand, and end the command.
  struct NamedError : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  auto engine = [this]() -> voip2::Voip2 & {
    voip2::Voip2 *voip = voipWrapper_ ? voipWrapper_->voip() : nullptr;
    if (!voip)
      throw std::runtime_error("no engine");
    return *voip;
  };
  auto instance = [this](int type) -> MyInstance & {
    MyInstance *found = FindInstance(type);
    if (!found)
      throw NamedError(type == 1 ? "main instance not found" : "secondary instance not found");
    return *found;
  };

  try {
    if (command == "voip_setAccount") {
      const std::string id = GetJsonString(data, "id");
      engine().SetAccount(id.c_str(), voip2::kAccountNative);
      TELVO_LOG("voip_setAccount done, user_id=%s", id.c_str());
    } else if (command == "voip_data") {
      const std::string text = GetJsonString(data, "data");
      engine().ReadVoipMsg(voip2::kIncomingNative, text.data(), static_cast<unsigned>(text.size()),
                           nullptr);
    } else if (command == "voip_callStart" || command == "voip_callAccept") {
      const bool video = GetJsonBool(data, "video");
      const std::string id = GetJsonString(data, "id");
      voip2::Voip2 &voip = engine();
      voip.EnableOutgoingVideo(video);
      if (command == "voip_callStart") {
        voip.CallStart(id.c_str(), nullptr, nullptr);
        TELVO_LOG("voip_callStart id=%s done", id.c_str());
      } else {
        voip.CallAccept(id.c_str());
        TELVO_LOG("voip_callAccept id=%s done", id.c_str());
      }
    } else if (command == "voip_callStop") {
      engine().CallStopAll();
    } else if (command == "voip_callDecline") {
      const std::string id = GetJsonString(data, "id");
      engine().CallDecline(id.c_str(), GetJsonBool(data, "busy"));
      TELVO_LOG("voip_callDecline id=%s done", id.c_str());
    } else if (command == "voip_enableOutgoingVideo") {
      engine().EnableOutgoingVideo(GetJsonBool(data, "enable"));
    } else if (command == "voip_enableOutgoingAudio") {
      engine().EnableOutgoingAudio(GetJsonBool(data, "enable"));
    } else if (command == "voip_enableRtpDump") {
      engine().EnableRtpDump(GetJsonBool(data, "enable"));
    } else if (command == "voip_setDevice") {
      const std::string type_name = GetJsonString(data, "device_type");
      voip2::DeviceType type;
      if (!DeviceTypeFromName(type_name, &type))
        throw NamedError("device_type '" + type_name + "' is not supported");
      std::string uid = GetJsonString(data, "uid");
      if (uid.size() >= voip2::kMaxDeviceIdSize)
        throw NamedError("uid is longer than " + std::to_string(voip2::kMaxDeviceIdSize - 1) +
                         " bytes");
      engine().SetDevice(type, uid.c_str());
    } else if (command == "voip_muteMic") {
      voip2::Voip2 &voip = engine();
      voip.SetDeviceMute(voip2::AudioRecording, GetJsonBool(data, "mute"));
      if (expectsReply)
        Answer(reply, {{"muted", voip.GetDeviceMute(voip2::AudioRecording)}});
    } else if (command == "voip_isMicMuted") {
      if (expectsReply)
        Answer(reply, {{"muted", engine().GetDeviceMute(voip2::AudioRecording)}});
    } else if (command == "voip_isGLAvailable") {
      if (expectsReply) {
        Answer(reply, {{"available", instance(1).IsGLAvailable()}});
      }
    } else if (command == "voip_enumDevices") {
      if (!expectsReply)
        return;
      voip2::DeviceType type;
      if (!DeviceTypeFromName(GetJsonString(data, "device_type"), &type))
        throw NamedError("device_type is not supported");
      voip2::Voip2 &voip = engine();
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
      Answer(reply, devices);
    } else if (command == "voip_getSAS") {
      if (!expectsReply)
        return;
      char sas[voip2::kSasBufferSize] = {};
      const std::string id = GetJsonString(data, "id");
      if (engine().GetSAS(id.c_str(), sas)) {
        sas[sizeof(sas) - 1] = '\0';
        Answer(reply, {{"sas", sas}});
      }
    } else if (command == "voip_mainWindowAdd" || command == "voip_secondaryWindowAdd") {
      MyInstance &target = instance(command == "voip_mainWindowAdd" ? 1 : 2);
      engine();
      target.addView();
    } else if (command == "voip_mainWindowRemove" || command == "voip_secondaryWindowRemove") {
      instance(command == "voip_mainWindowRemove" ? 1 : 2).removeView();
    } else if (command == "voip_setSound") {
      const std::string filename = GetJsonString(data, "filename");
      engine().SetSound(static_cast<voip2::SoundEvent>(GetJsonInt(data, "sound_event")),
                        filename.c_str(), nullptr, 0);
    }
  } catch (const NamedError &error) {
    TELVO_ERROR("%s", error.what());
  }
}
