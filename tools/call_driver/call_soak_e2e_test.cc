// Many short calls in a row between the same two Pepper hosts with the shipped plugin: each one
// set up with audio and video, talked two seconds and hung up, by Alice and Bob in turn. Every
// call must end on both sides, with the code of who hung up, and the hosts must hold no more
// threads or sockets at the end than after their first calls. Release builds only.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/temp_folder.h"
#include "tools/call_driver/driver_run_fixture.h"

namespace {

using nlohmann::json;

constexpr int kCalls = 30;
constexpr int kLocalHangup = 142;
constexpr int kPeerHungUp = 128;
const char *const kAccounts[] = {"alice@telvo.demo", "bob@telvo.demo"};

std::string Command(int seq, const json &command) {
  return json::array({0, seq, command.dump()}).dump() + "\n";
}

// Side 0 (Alice) hangs up the even calls, side 1 (Bob) the odd ones; the one that heard the end
// of a call from its peer places the next (Alice the first), so that a call starts only once
// both sides are through with the one before.
int HangerOf(int call) { return call % 2; }
int CallerOf(int call) { return call == 0 ? 0 : 1 - HangerOf(call - 1); }

// Each side takes its census as some calls end, all of them ended alike for it: three early
// ones, once its pools of threads have grown, and three of the last ones. What every call leaves
// behind adds up: the most of the early counts is held against the fewest of the late ones.
// The first call's census is the driver's reference: each later one is read once the threads
// the host started since then have ended (or ten seconds passed), so that the ending call's
// threads are gone and the next call's have not started.
constexpr int kReferenceCensusCall = 0;
const int kEarlyCensusCalls[] = {5, 7, 9};
const int kLateCensusCalls[] = {kCalls - 5, kCalls - 3, kCalls - 1};

bool TakesCensus(int call) {
  return call == kReferenceCensusCall ||
         std::count(std::begin(kEarlyCensusCalls), std::end(kEarlyCensusCalls), call) != 0 ||
         std::count(std::begin(kLateCensusCalls), std::end(kLateCensusCalls), call) != 0;
}

std::string Script(int side) {
  const std::string peer = kAccounts[1 - side];
  std::string script =
      "!env TELVO_AUDIO_CARDS=off\n"
      "!env TELVO_VIDEO_DEVICES=pattern,id=cam,name=Test Camera,sizes=320x240@15\n"
      "!env TELVO_AUDIO_DEVICES=capture,id=mic,name=Microphone,tone=" +
      std::string(side == 0 ? "440" : "660") +
      ",rate=48000,channels=1;render,id=spk,name=Speaker,file=$DATA/../speaker.wav,rate=48000,"
      "channels=1\n"
      "!new 640 360\n"
      "{\"instance_type\":\"main\",\"voip_path\":\"$DATA\"}\n" +
      Command(1, {{"command", "voip_mainWindowAdd"}}) + "!wait voip_viewAdded\n" +
      Command(2, {{"command", "voip_enableOutgoingVideo"}, {"enable", true}}) +
      Command(3, {{"command", "voip_setDevice"},
                  {"device_type", "video_capturing"},
                  {"uid", "virtual:cam"}}) +
      Command(4, {{"command", "voip_setAccount"}, {"id", kAccounts[side]}});
  int seq = 10;
  for (int call = 0; call < kCalls; ++call) {
    script += "# call " + std::to_string(call) + "\n";
    if (CallerOf(call) == side) {
      script += Command(seq++, {{"command", "voip_callStart"}, {"video", true}, {"id", peer}});
    } else {
      // The incoming call, video offered.
      script += "!wait \"session_event\":3, 20000\n" +
                Command(seq++, {{"command", "voip_callAccept"}, {"video", true}, {"id", peer}});
    }
    script += "!wait \"session_event\":21, 20000\n!pause 2000\n";
    if (HangerOf(call) == side) {
      script += Command(seq++, {{"command", "voip_callStop"}, {"id", peer}}) +
                "!wait \"session_event\":" + std::to_string(kLocalHangup) + ", 10000\n";
    } else {
      script += "!wait \"session_event\":" + std::to_string(kPeerHungUp) + ", 10000\n";
    }
    if (TakesCensus(call))
      script += "!census\n";
  }
  return script;
}

TEST(CallSoakTest, ShortCallsInARowEachEndOnBothSides) {
  talk_base::TempFolder folder;
  const call_driver::DriverRun run =
      call_driver::RunDriver(folder, CALL_DRIVER_PATH, PEPPER_HOST_PATH, TELVO_GL_PATH,
                             {Script(0), Script(1)}, "--no-frames");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find(" 0 dropped, 0 never delivered")) << run.err;
  for (int host : {1, 2}) {
    SCOPED_TRACE("host " + std::to_string(host));
    std::vector<int> end_codes, expected_codes;
    int connected = 0;
    for (const json &payload : run.PayloadsOf(host)) {
      if (!payload.is_object() || payload.value("command", "") != "voip_sessionEvent")
        continue;
      const int event = payload.value("session_event", -1);
      connected += event == 21;
      if (event >= kPeerHungUp)
        end_codes.push_back(event);
    }
    for (int call = 0; call < kCalls; ++call)
      expected_codes.push_back(HangerOf(call) == host - 1 ? kLocalHangup : kPeerHungUp);
    EXPECT_EQ(kCalls, connected) << "media connected";
    EXPECT_EQ(expected_codes, end_codes);
    std::vector<json> censuses;
    for (const json &line : run.lines) {
      if (line.value("host", 0) == host && line.contains("census"))
        censuses.push_back(line["census"]);
    }
    ASSERT_EQ(1 + std::size(kEarlyCensusCalls) + std::size(kLateCensusCalls), censuses.size());
    censuses.erase(censuses.begin()); // the reference, read as the first call ends
    const size_t early = std::size(kEarlyCensusCalls);
    for (const char *kind : {"threads", "sockets"}) {
      int most_early = -1;
      int fewest_late = INT_MAX;
      for (size_t i = 0; i < censuses.size(); ++i) {
        const int count = censuses[i].value(kind, -1);
        if (i < early)
          most_early = std::max(most_early, count);
        else
          fewest_late = std::min(fewest_late, count);
      }
      std::cout << "host " << host << " " << kind << ": at most " << most_early
                << " after the early calls, at least " << fewest_late << " after the last ones"
                << std::endl;
      EXPECT_GE(fewest_late, 0) << kind << " read";
      EXPECT_LE(fewest_late, most_early) << kind << " left behind";
    }
  }
  if (::testing::Test::HasFailure()) {
    folder.Keep();
    std::cout << "the run's scripts, output and host logs are kept in " << folder.path()
              << std::endl;
  }
}

} // namespace
