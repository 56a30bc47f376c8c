// The page protocol document (doc/page-protocol.md) against the plugin: every command the
// plugin runs is documented and every documented command is run; every event the plugin sends
// is documented with exactly the fields it carries, and every documented event is sent.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "telvo/module.h"
#include "telvo/plugin_fixture.h"

namespace {

// What the document names: the commands of its "Page commands" and "Test commands" sections,
// the events of its "Events" section with their fields (those whose type says "optional" may be
// absent). A name is a heading `### "name"`, a field a table row `| "field" | type | ... |`.
struct ProtocolDocument {
  std::set<std::string> commands;
  struct Fields {
    std::set<std::string> required;
    std::set<std::string> optional;
  };
  std::map<std::string, Fields> events;
};

std::string QuotedAt(const std::string &line, size_t from) {
  const size_t open = line.find('"', from);
  const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
  return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

ProtocolDocument ReadDocument(const std::string &path) {
  ProtocolDocument document;
  std::ifstream file(path);
  std::string section;
  std::string event;
  for (std::string line; std::getline(file, line);) {
    if (line.rfind("## ", 0) == 0) {
      section = line.substr(3);
      event.clear();
    } else if (line.rfind("### \"", 0) == 0) {
      const std::string name = QuotedAt(line, 0);
      if (section == "Page commands" || section == "Test commands")
        document.commands.insert(name);
      if (section == "Events") {
        event = name;
        document.events[event];
      }
    } else if (!event.empty() && line.rfind("| \"", 0) == 0) {
      const std::string field = QuotedAt(line, 0);
      const size_t type = line.find('|', 2);
      const bool optional = line.find("optional", type) < line.find('|', type + 1);
      auto &fields = document.events[event];
      (optional ? fields.optional : fields.required).insert(field);
    }
  }
  return document;
}

const char *const kDocumentPath = TELVO_SOURCE_DIR "/doc/page-protocol.md";

class PageProtocolDocumentTest : public PluginFixture {
protected:
  PageProtocolDocumentTest() : document_(ReadDocument(kDocumentPath)) {}

  // Every payload the page got, by its "command".
  std::map<std::string, std::vector<nlohmann::json>> Sent() {
    for (nlohmann::json &payload : TakePayloads()) {
      if (payload.is_object() && payload.contains("command"))
        sent_[payload["command"].get<std::string>()].push_back(std::move(payload));
    }
    return sent_;
  }

  const ProtocolDocument document_;
  std::map<std::string, std::vector<nlohmann::json>> sent_;
};

TEST_F(PageProtocolDocumentTest, DocumentsExactlyTheCommandsThePluginRuns) {
  ASSERT_FALSE(document_.commands.empty()) << "no commands read from " << kDocumentPath;
  const std::vector<std::string> names = MyModule::CommandNames();
  const std::set<std::string> run(names.begin(), names.end());
  for (const std::string &command : run)
    EXPECT_EQ(1u, document_.commands.count(command))
        << "the plugin runs \"" << command << "\", which " << kDocumentPath << " leaves out";
  for (const std::string &command : document_.commands)
    EXPECT_EQ(1u, run.count(command))
        << kDocumentPath << " documents \"" << command << "\", which the plugin does not run";
}

TEST_F(PageProtocolDocumentTest, DocumentsEachEventThePluginSendsWithItsFields) {
  ASSERT_FALSE(document_.events.empty()) << "no events read from " << kDocumentPath;
  StartMain();
  ASSERT_TRUE(observer_ && connection_);
  // Every callback of the engine's two interfaces, the view's events and the plugin's call.
  const unsigned char piece[] = {1, 2, 3};
  const std::vector<std::function<void()>> causes = {
      [&] { connection_->SendVoipMsg("me", voip2::kOutgoingNative, "{}", 2, 0); },
      [&] { observer_->DeviceListChanged(voip2::VideoCapturing); },
      [&] { observer_->DeviceStatusChanged(voip2::VideoCapturing, "cam", voip2::DeviceStatus(4)); },
      [&] { observer_->AudioDeviceVolumeChanged(voip2::AudioRecording, 0.5f); },
      [&] { observer_->AudioDeviceMuteChanged(voip2::AudioPlayback, true); },
      [&] { observer_->AudioDeviceSpeakerphoneChanged(true); },
      [&] { observer_->VideoDeviceCapabilityChanged("cam", voip2::VideoDeviceCapability()); },
      [&] { observer_->RenderMouseTap("peer", nullptr, voip2::MouseTap(), voip2::ViewArea()); },
      [&] { observer_->ButtonPressed("peer", nullptr, voip::ButtonType()); },
      [&] { observer_->MissedCall("me", "peer", "00ff", 7); },
      [&] { observer_->SessionEvent("me", "peer", "00ff", voip2::kEventMediaConnected); },
      [&] { observer_->FrameSizeChanged(nullptr, 1.5f); },
      [&] { observer_->VideoStreamChanged("peer", nullptr, true); },
      [&] { observer_->InterruptByGsmCall(true); },
      [&] { observer_->MinimalBandwidthMode_StateChanged(true); },
      [&] { observer_->CameraPicture(piece, 3, 1, 1); },
      [&] {
        observer_->SnapRecordingStatusChanged("s", voip2::SnapRecordingStatus(1), 0, 3, piece, 3);
      },
      [&] {
        observer_->SnapRecordingStatusChanged("s", voip2::SnapRecordingStatus(2), 8, 8, nullptr, 0);
      },
      [&] { observer_->SnapPicture(piece, 3, 1, 1); },
      [&] { observer_->MaskStateChanged(true, "mask"); },
      [&] { observer_->MaskFlagChanged(true); },
      [&] { observer_->MaskLoadStatus("mask", mask::UrhoMaskLoadStatus()); },
      [&] { observer_->MaskValue(1); },
      [&] {
        Send(0, 2, {{"command", "test_callandwait"}});
      },
      [&] { ChangeView(kMainId, 400, 300); },
      [&] {
        Send(0, 3, {{"command", "voip_mainWindowAdd"}});
      },
      [&] {
        Send(0, 4, {{"command", "voip_mainWindowRemove"}});
        ASSERT_TRUE(RunUntil([&] { return Sent().count("voip_viewRemoved") == 1; }));
      },
  };
  for (const auto &cause : causes)
    cause();

  for (const auto &[name, payloads] : Sent()) {
    const auto documented = document_.events.find(name);
    if (documented == document_.events.end()) {
      ADD_FAILURE() << "the plugin sends \"" << name << "\", which " << kDocumentPath
                    << " leaves out";
      continue;
    }
    const ProtocolDocument::Fields &fields = documented->second;
    for (const nlohmann::json &payload : payloads) {
      for (const auto &member : payload.items())
        EXPECT_TRUE(fields.required.count(member.key()) + fields.optional.count(member.key()))
            << "\"" << name << "\" carries \"" << member.key() << "\", undocumented: " << payload;
      for (const std::string &field : fields.required)
        EXPECT_TRUE(payload.contains(field))
            << "\"" << name << "\" lacks the documented \"" << field << "\": " << payload;
    }
  }
  for (const auto &[name, fields] : document_.events)
    EXPECT_EQ(1u, sent_.count(name))
        << kDocumentPath << " documents the event \"" << name << "\", which the plugin never sent";
}

} // namespace
