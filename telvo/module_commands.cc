// The page command table of MyModule: the page's and the test commands by name, one function each,
// run on the main thread.
#include <cstring>
#include <stdexcept>

#include "telvo/instance.h"
#include "telvo/json_fields.h"
#include "telvo/log.h"
#include "telvo/module.h"
#include "telvo/voip_wrapper.h"

namespace {

// The peer that the test command "call_start" dials; "voip_callStart" takes its peer from the
// message instead.
constexpr const char *kMasksPeer = "@Lumo";

// Matches the whole name, case included. On false *type is left untouched, so a caller must not
// read it then.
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

// Null for a value outside the three cases, since the kind comes from the engine; EnumDevices then
// leaves "type" out of the entry.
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
  // Zero-filled, so a buffer the engine leaves alone reads as an empty text.
  char name[voip2::kMaxDeviceNameSize] = {};
  char uid[voip2::kMaxDeviceIdSize] = {};
  // After false the texts are not to be used, as the terminators have not been set; the callers
  // skip that index.
  bool Read(voip2::Voip2 &engine, voip2::DeviceType type, unsigned index) {
    if (!engine.GetDevice(type, index, name, uid))
      return false;
    // A name that fills the whole buffer loses its last byte here, so at most kMaxDeviceNameSize -
    // 1 bytes remain.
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

// The commands by name. Each function runs one command: `name` is the command as the page named
// it, `answer` is empty unless the page waits for a reply. Failures are thrown.
class CommandTable {
public:
  // Holds references into the message and to OnMessage's local answer function. It is valid just
  // while the command runs, so a command must not store it for later work.
  struct Call {
    const std::string &name;
    const nlohmann::json &data;
    bool expectsReply;
    const MyModule::ReplyFunction &answer;
  };
  using Run = void (*)(MyModule &module, const Call &call);
  struct Entry {
    const char *name;
    Run run;
  };
  static const Entry kEntries[];

  static const Entry *Find(const std::string &name);

  // Test commands: the bridge and the engine without the page's whole protocol.
  static void ReplySomething(MyModule &, const Call &call) {
    // An empty std::function throws when called, hence this test in each command that answers: for
    // a plain message there is nothing to call.
    if (call.answer)
      call.answer({{"id", 1}, {"name", "Ada Lovelace"}, {"text", "this is reply from nacl"}});
  }
  static void TestCallAndWait(MyModule &module, const Call &) {
    // The page's reply does not come back to this function: it arrives later through
    // MyModule::OnReply, which logs it with its seq.
    module.bridge_->CallPage({{"command", "reply_something"}});
  }
  static void TestInt(MyModule &, const Call &call) {
    TELVO_LOG("s_int=%s, i_int=%d", GetJsonString(call.data, "int").c_str(),
              GetJsonInt(call.data, "int"));
  }
  static void MasksCallStart(MyModule &module, const Call &) {
    // Engine() throws when there is no wrapper, so it has to come before the next line, which uses
    // voipWrapper_ without a test.
    voip2::Voip2 &engine = module.Engine();
    module.voipWrapper_->SelectDefaultDevices();
    engine.CallStart(kMasksPeer, nullptr, nullptr);
    // Types 1 and 2 are the main and the secondary instance. One that is not registered is passed
    // over, where RegisteredInstance would fail the command after the call had started.
    for (int type : {1, 2}) {
      if (MyInstance *instance = module.FindInstance(type))
        instance->addView();
    }
  }
  static void MasksCallStop(MyModule &module, const Call &) {
    // Throws without an engine, and then the views are not touched either.
    module.Engine().CallStopAll();
    for (int type : {1, 2}) {
      if (MyInstance *instance = module.FindInstance(type))
        instance->removeView();
    }
  }
  static void LogVideoDevices(MyModule &module, const Call &) {
    voip2::Voip2 &engine = module.Engine();
    const unsigned count = engine.GetDeviceCount(voip2::VideoCapturing);
    for (unsigned index = 0; index < count; ++index) {
      DeviceTexts device;
      // A device that cannot be read is passed over but keeps its number: if index 1 of three
      // fails, the log shows [0] and [2].
      if (!device.Read(engine, voip2::VideoCapturing, index))
        continue;
      TELVO_LOG("[%d] %s  |  %s", static_cast<int>(index), device.name, device.uid);
      // Not initialised, so it may be read just when GetVideoDeviceType returned true.
      voip::VideoCaptureType kind;
      if (engine.GetVideoDeviceType(device.uid, &kind))
        TELVO_LOG("vc=%d", static_cast<int>(kind));
    }
  }

  // Page commands.
  static void SetAccount(MyModule &module, const Call &call) {
    // The text must stay in a local string, because the engine gets a pointer into it.
    const std::string id = telvo::RequireName(call.data, "id");
    module.Engine().SetAccount(id.c_str(), voip2::kAccountNative);
    TELVO_LOG("voip_setAccount done, user_id=%s", id.c_str());
  }
  static void Data(MyModule &module, const Call &call) {
    // Signalling bytes go on with their length, so a NUL in them cuts nothing.
    const std::string text = telvo::RequireText(call.data, "data");
    module.Engine().ReadVoipMsg(voip2::kIncomingNative, text.data(),
                                static_cast<unsigned>(text.size()), nullptr);
  }
  // "voip_callStart" and "voip_callAccept".
  static void CallStartOrAccept(MyModule &module, const Call &call) {
    // The page's fields are read before the engine is touched, so a message refused for its id
    // leaves the outgoing video setting as it was.
    const bool video = telvo::OptionalBool(call.data, "video", false);
    const std::string id = telvo::RequireName(call.data, "id");
    voip2::Voip2 &voip = module.Engine();
    // Set on each start and accept: a message without "video" turns off the video that an earlier
    // call had turned on.
    voip.EnableOutgoingVideo(video);
    // The table gives this function two names. A third name added for it would fall into the
    // accept branch.
    if (call.name == "voip_callStart") {
      voip.CallStart(id.c_str(), nullptr, nullptr);
      TELVO_LOG("voip_callStart id=%s done", id.c_str());
    } else {
      voip.CallAccept(id.c_str());
      TELVO_LOG("voip_callAccept id=%s done", id.c_str());
    }
  }
  // Takes no id: whatever the message says, the stop is not limited to one peer.
  static void CallStop(MyModule &module, const Call &) { module.Engine().CallStopAll(); }
  static void CallDecline(MyModule &module, const Call &call) {
    const std::string id = telvo::RequireName(call.data, "id");
    const bool busy = telvo::OptionalBool(call.data, "busy", false);
    module.Engine().CallDecline(id.c_str(), busy);
    TELVO_LOG("voip_callDecline id=%s done", id.c_str());
  }
  static void EnableOutgoingVideo(MyModule &module, const Call &call) {
    module.Engine().EnableOutgoingVideo(telvo::OptionalBool(call.data, "enable", false));
  }
  static void EnableOutgoingAudio(MyModule &module, const Call &call) {
    module.Engine().EnableOutgoingAudio(telvo::OptionalBool(call.data, "enable", false));
  }
  static void EnableRtpDump(MyModule &module, const Call &call) {
    module.Engine().EnableRtpDump(telvo::OptionalBool(call.data, "enable", false));
  }
  static void SetDevice(MyModule &module, const Call &call) {
    const voip2::DeviceType type = ReadDeviceType(call.data, true);
    const std::string uid = telvo::RequireName(call.data, "uid");
    // The id and its NUL must fit kMaxDeviceIdSize bytes, the size of the buffers ids are read
    // into. An id of kMaxDeviceIdSize - 1 bytes passes, one byte more is refused rather than cut,
    // as a cut id could name another device.
    if (uid.size() >= voip2::kMaxDeviceIdSize)
      throw CommandError("uid is longer than " + std::to_string(voip2::kMaxDeviceIdSize - 1) +
                         " bytes");
    module.Engine().SetDevice(type, uid.c_str());
  }
  static void MuteMic(MyModule &module, const Call &call) {
    const bool mute = telvo::OptionalBool(call.data, "mute", false);
    voip2::Voip2 &voip = module.Engine();
    voip.SetDeviceMute(voip2::AudioRecording, mute);
    // The state is read back from the engine, so the page learns what holds now and not merely
    // what it asked for.
    if (call.answer)
      call.answer({{"muted", voip.GetDeviceMute(voip2::AudioRecording)}});
  }
  static void IsMicMuted(MyModule &module, const Call &call) {
    if (call.answer)
      call.answer({{"muted", module.Engine().GetDeviceMute(voip2::AudioRecording)}});
  }
  static void IsGLAvailable(MyModule &module, const Call &call) {
    // Asks the main instance. Without one a call gets an error, while a plain message does nothing
    // at all.
    if (call.answer)
      call.answer({{"available", module.RegisteredInstance(1).IsGLAvailable()}});
  }
  static void EnumDevices(MyModule &module, const Call &call) {
    // The list has no other use than the answer, so a plain message ends here, even one with an
    // unsupported device_type.
    if (!call.expectsReply)
      return;
    const voip2::DeviceType type = ReadDeviceType(call.data, false);
    voip2::Voip2 &voip = module.Engine();
    nlohmann::json devices = nlohmann::json::array();
    const unsigned count = voip.GetDeviceCount(type);
    for (unsigned index = 0; index < count; ++index) {
      DeviceTexts device;
      // The array can be shorter than the count, so a position in it is not an engine index; the
      // page picks a device by its uid.
      if (!device.Read(voip, type, index))
        continue;
      nlohmann::json entry = {{"name", device.name}, {"uid", device.uid}};
      voip::VideoCaptureType kind;
      // The type test comes first, so that the engine is not asked for the capture kind of an
      // audio device.
      if (type == voip2::VideoCapturing && voip.GetVideoDeviceType(device.uid, &kind)) {
        if (const char *kind_name = VideoKindName(kind))
          entry["type"] = kind_name;
      }
      devices.push_back(std::move(entry));
    }
    if (call.answer)
      call.answer(devices);
  }
  static void GetSAS(MyModule &module, const Call &call) {
    if (!call.expectsReply)
      return;
    const std::string id = telvo::RequireName(call.data, "id");
    char sas[voip2::kSasBufferSize] = {};
    // Thrown so that the page gets an "error" and cannot take an empty string for a real one.
    if (!module.Engine().GetSAS(id.c_str(), sas))
      throw CommandError("no short authentication string for the peer");
    sas[sizeof(sas) - 1] = '\0';
    if (call.answer)
      call.answer({{"sas", sas}});
  }
  // "voip_mainWindowAdd" and "voip_secondaryWindowAdd".
  static void WindowAdd(MyModule &module, const Call &call) {
    // The name decides the instance: "voip_mainWindowAdd" gives type 1, and the other name that
    // the table routes here gives type 2.
    MyInstance &target = module.RegisteredInstance(call.name == "voip_mainWindowAdd" ? 1 : 2);
    // Called for its exception alone: without an engine the command ends here and addView is not
    // reached.
    module.Engine();
    target.addView();
  }
  // "voip_mainWindowRemove" and "voip_secondaryWindowRemove".
  static void WindowRemove(MyModule &module, const Call &call) {
    // Needs no engine, so a view can be taken away after the engine is gone; a missing instance is
    // still an error.
    module.RegisteredInstance(call.name == "voip_mainWindowRemove" ? 1 : 2).removeView();
  }
  // A snap of the masks session: its pieces come back as "voip_snapStatus" events.
  static void SnapStart(MyModule &module, const Call &call) {
    const std::string id = telvo::RequireName(call.data, "id");
    const int32_t mode = telvo::OptionalInt(call.data, "mode", 0);
    // Checked before the cast, so that a page number such as -1 or 3 never becomes a VoipSnapMode.
    if (mode < 0 || mode > 2)
      throw CommandError("mode must be 0, 1 or 2");
    module.Engine().SnapStart(id.c_str(), telvo::OptionalBool(call.data, "thumbnail", false),
                              static_cast<voip::VoipSnapMode>(mode),
                              telvo::OptionalInt(call.data, "duration", 0));
    TELVO_LOG("voip_snapStart id=%s done", id.c_str());
  }
  // Without an id the running snap stops; with "cancel" nothing is written.
  static void SnapStop(MyModule &module, const Call &call) {
    // A missing "id" is allowed and becomes an empty string; one that is present still has to pass
    // the name check.
    const std::string id =
        call.data.contains("id") ? telvo::RequireNameOrEmpty(call.data, "id") : std::string();
    module.Engine().SnapStop(id.c_str(), telvo::OptionalBool(call.data, "cancel", false));
  }
  // An empty file name takes the event's sound away.
  static void SetSound(MyModule &module, const Call &call) {
    // The empty name is passed on as an empty string, not as null.
    const std::string filename = telvo::RequireNameOrEmpty(call.data, "filename");
    const int32_t event = telvo::OptionalInt(call.data, "sound_event", 0);
    module.Engine().SetSound(static_cast<voip2::SoundEvent>(event), filename.c_str(), nullptr, 0);
  }

private:
  // Returns a type just for a known name; otherwise it throws, so `type` is never read unset. With
  // quote_name the error repeats the page's text, cut to 64 bytes.
  static voip2::DeviceType ReadDeviceType(const nlohmann::json &data, bool quote_name) {
    const std::string name = telvo::RequireText(data, "device_type");
    voip2::DeviceType type;
    if (!DeviceTypeFromName(name, &type))
      throw CommandError(quote_name ? "device_type " + Quoted(name) + " is not supported"
                                    : "device_type is not supported");
    return type;
  }
};

// Find takes the first match, so a name entered twice would never reach its second function. The
// order here is also the order of CommandNames. A function listed under two names must tell them
// apart by call.name, unless both mean the same.
const CommandTable::Entry CommandTable::kEntries[] = {
    {"reply_something", &CommandTable::ReplySomething},
    {"test_callandwait", &CommandTable::TestCallAndWait},
    {"test_int", &CommandTable::TestInt},
    {"call_start", &CommandTable::MasksCallStart},
    {"call_stop", &CommandTable::MasksCallStop},
    {"enum_devices", &CommandTable::LogVideoDevices},
    {"voip_setAccount", &CommandTable::SetAccount},
    {"voip_data", &CommandTable::Data},
    {"voip_callStart", &CommandTable::CallStartOrAccept},
    {"voip_callAccept", &CommandTable::CallStartOrAccept},
    {"voip_callStop", &CommandTable::CallStop},
    {"voip_callDecline", &CommandTable::CallDecline},
    {"voip_enableOutgoingVideo", &CommandTable::EnableOutgoingVideo},
    {"voip_enableOutgoingAudio", &CommandTable::EnableOutgoingAudio},
    {"voip_enableRtpDump", &CommandTable::EnableRtpDump},
    {"voip_setDevice", &CommandTable::SetDevice},
    {"voip_muteMic", &CommandTable::MuteMic},
    {"voip_isMicMuted", &CommandTable::IsMicMuted},
    {"voip_isGLAvailable", &CommandTable::IsGLAvailable},
    {"voip_enumDevices", &CommandTable::EnumDevices},
    {"voip_getSAS", &CommandTable::GetSAS},
    {"voip_mainWindowAdd", &CommandTable::WindowAdd},
    {"voip_secondaryWindowAdd", &CommandTable::WindowAdd},
    {"voip_mainWindowRemove", &CommandTable::WindowRemove},
    {"voip_secondaryWindowRemove", &CommandTable::WindowRemove},
    {"voip_snapStart", &CommandTable::SnapStart},
    {"voip_snapStop", &CommandTable::SnapStop},
    {"voip_setSound", &CommandTable::SetSound},
};

// A linear search that compares whole names, case included. The pointer leads into the static
// table and so stays valid after the call.
const CommandTable::Entry *CommandTable::Find(const std::string &name) {
  for (const Entry &entry : kEntries) {
    if (name == entry.name)
      return &entry;
  }
  return nullptr;
}

std::vector<std::string> MyModule::CommandNames() {
  std::vector<std::string> names;
  for (const CommandTable::Entry &entry : CommandTable::kEntries)
    names.push_back(entry.name);
  return names;
}

// Every call is answered exactly once: with what the command answers, with "error" when it
// failed, or with an empty object when it has nothing to say.
void MyModule::OnMessage(const nlohmann::json &data, bool expectsReply,
                         const ReplyFunction &reply) {
  // The answer function below refers to this local, so a command must answer before it returns; a
  // stored copy would write to a dead variable.
  bool answered = false;
  ReplyFunction answer;
  // For a plain message `answer` stays empty, which is how commands see that nobody waits.
  if (expectsReply && reply) {
    answer = [&answered, &reply](const nlohmann::json &payload) {
      // A second answer is dropped. The flag is set after the reply, so if reply itself throws,
      // the error can still be sent below.
      if (!answered)
        reply(payload);
      answered = true;
    };
  }
  const std::string error = RunCommand(data, expectsReply, answer);
  // A command that succeeds silently yields {}, an unknown one {"error": "unknown command"}. If a
  // command fails after it has answered, the failure is just logged.
  if (answer && !answered)
    answer(error.empty() ? nlohmann::json::object() : nlohmann::json({{"error", error}}));
}

std::string MyModule::RunCommand(const nlohmann::json &data, bool expectsReply,
                                 const ReplyFunction &answer) {
  // These early refusals are returned without a log line of their own; the text reaches the page
  // if it made a call.
  const auto found = data.find("command");
  if (found == data.end())
    return "no command";
  if (!found->is_string())
    return "command is not a text";
  // Refers to the string inside `data`, which outlives the run, so Call can hold it without a
  // copy.
  const std::string &command = found->get_ref<const std::string &>();
  const CommandTable::Entry *entry = CommandTable::Find(command);
  if (!entry)
    return "unknown command";
  // Exceptions derived from std::exception end here and become the returned reason, so a bad
  // message does not unwind into the bridge. CommandError derives from std::exception too, so its
  // handler must stand first.
  try {
    entry->run(*this, CommandTable::Call{command, data, expectsReply, answer});
    return std::string();
  } catch (const CommandError &error) {
    // The text goes through "%s" because it may quote the page, and a percent sign there must not
    // be read as a format.
    TELVO_ERROR("%s", error.what());
    return error.what();
  } catch (const std::exception &error) {
    // Such errors do not say which command was running, so its name is added, cut to 64 bytes as
    // it came from the page.
    TELVO_ERROR("command %s failed: %s", command.substr(0, 64).c_str(), error.what());
    return error.what();
  }
}

// Covers both a missing wrapper and a wrapper that has no engine. It throws a plain runtime_error,
// so RunCommand logs it together with the command's name. The reference must not be kept past the
// command, as DestroyVoip ends the engine.
voip2::Voip2 &MyModule::Engine() const {
  voip2::Voip2 *voip = voipWrapper_ ? voipWrapper_->voip() : nullptr;
  if (!voip)
    throw std::runtime_error("no engine");
  return *voip;
}

// The throwing form of FindInstance, for commands that cannot go on without their instance.
MyInstance &MyModule::RegisteredInstance(int type) const {
  MyInstance *found = FindInstance(type);
  if (!found)
    throw CommandError(type == 1 ? "main instance not found" : "secondary instance not found");
  return *found;
}
