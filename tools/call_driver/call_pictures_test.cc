// Both shipped plugins in two hosts with a video call between them: each page's frames, as the
// host writes them, show the peer's test-pattern camera upright and unmirrored, drawn through the
// engine's window operations, the layout manager and the render view, also after the caller's
// page lost its 3D context.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/pepper_browser/png_file.h"
#include "platform/video_source/moving_pattern.h"
#include "testing/temp_folder.h"
#include "tools/call_driver/driver_run_fixture.h"

namespace {

struct Rgb {
  int r, g, b;
};

// BT.601, limited range, as the renderers convert.
Rgb ToRgb(const video_source::QuarterColour &c) {
  const double y = 1.164 * (c.y - 16), u = c.u - 128.0, v = c.v - 128.0;
  auto clamp = [](double value) { return std::clamp(static_cast<int>(value + 0.5), 0, 255); };
  return {clamp(y + 1.596 * v), clamp(y - 0.392 * u - 0.813 * v), clamp(y + 2.017 * u)};
}

// The pattern quarter (0 top-left .. 3 bottom-right) a colour is near, or -1.
int NearestQuarter(const Rgb &colour) {
  int best = -1;
  int best_distance = 60 * 60 * 3; // coding and scaling move colours; other quarters are far
  for (int quarter = 0; quarter < 4; ++quarter) {
    const Rgb expected = ToRgb(video_source::kPatternQuarters[quarter]);
    const int dr = colour.r - expected.r, dg = colour.g - expected.g, db = colour.b - expected.b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = quarter;
    }
  }
  return best;
}

enum class Shown { kOther, kUpright, kTurnedOrMirrored };

struct Frame {
  int width = 0;
  Shown shown = Shown::kOther;
};

// What a frame shows at the middles of the window's quarters, below the pattern's number band.
Frame ShownIn(const std::string &path) {
  Frame frame;
  int height = 0;
  std::vector<uint8_t> rgba;
  if (!pepper_browser::ReadPng(path, &frame.width, &height, &rgba) || frame.width < 8 || height < 8)
    return frame;
  std::vector<int> quarters;
  for (int quarter = 0; quarter < 4; ++quarter) {
    const int x = frame.width * (quarter % 2 == 0 ? 1 : 3) / 4;
    const int y = height * (quarter < 2 ? 3 : 6) / 8;
    const uint8_t *p = &rgba[(static_cast<size_t>(y) * frame.width + x) * 4];
    quarters.push_back(NearestQuarter({p[0], p[1], p[2]}));
  }
  std::vector<int> sorted = quarters;
  std::sort(sorted.begin(), sorted.end());
  if (quarters == std::vector<int>{0, 1, 2, 3})
    frame.shown = Shown::kUpright;
  else if (sorted == std::vector<int>{0, 1, 2, 3})
    frame.shown = Shown::kTurnedOrMirrored;
  return frame;
}

std::vector<std::string> FramesIn(const std::string &folder) {
  std::vector<std::string> frames;
  if (DIR *listing = opendir(folder.c_str())) {
    while (const dirent *entry = readdir(listing)) {
      const std::string name = entry->d_name;
      if (name.rfind("instance1_frame", 0) == 0)
        frames.push_back(folder + name);
    }
    closedir(listing);
  }
  std::sort(frames.begin(), frames.end());
  return frames;
}

// A page message to the engine: the payload with its command, in the bridge's envelope.
std::string Command(int seq, nlohmann::json payload, const std::string &command) {
  payload["command"] = command;
  return nlohmann::json::array({0, seq, payload.dump()}).dump() + "\n";
}

// One side's page: its account, its view and camera; the caller calls the peer, talks a few
// seconds, loses its 3D context (the software build has none to lose), makes its view larger,
// talks on, hangs up and removes its view; the other side accepts and waits for the end.
std::string Script(const std::string &own, const std::string &peer, bool calls) {
  std::string script =
      "!env TELVO_AUDIO_CARDS=off\n"
      "!env TELVO_VIDEO_DEVICES=pattern,id=cam,name=Test Camera\n"
      "!env TELVO_AUDIO_DEVICES=capture,id=mic,name=Microphone,tone=440,rate=48000,channels=1;"
      "render,id=spk,name=Speaker,file=$DATA/../speaker.wav,rate=48000,channels=1\n"
      "!new 192 108\n"
      "{\"instance_type\":\"main\",\"voip_path\":\"$DATA\"}\n" +
      Command(1, {{"id", own}}, "voip_setAccount") + Command(2, {}, "voip_mainWindowAdd") +
      "!wait voip_viewAdded\n" + Command(3, {{"enable", true}}, "voip_enableOutgoingVideo") +
      Command(4, {{"device_type", "video_capturing"}, {"uid", "virtual:cam"}}, "voip_setDevice") +
      // The end codes.
      "!stop_on \"session_event\":12\n!stop_on \"session_event\":13\n"
      "!stop_on \"session_event\":14\n";
  if (calls) {
    return script + Command(5, {{"video", true}, {"id", peer}}, "voip_callStart") +
           "!wait \"session_event\":21 20000\n!pause 1500\n!lose\n!view 256 144\n"
           "!wait voip_resizeDone\n"
           "!pause 1500\n" +
           Command(6, {{"id", peer}}, "voip_callStop") + "!wait voip_sessionEvent 5000\n" +
           Command(7, {}, "voip_mainWindowRemove") + "!wait voip_viewRemoved\n";
  }
  return script + "!wait " + peer + " 20000\n" +
         Command(5, {{"video", true}, {"id", peer}}, "voip_callAccept") +
         "!wait \"session_event\":1 20000\n";
}

TEST(CallPicturesTest, EachPageShowsThePeersCameraUpright) {
  // The hosts inherit it: the same rasteriser on every machine.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  for (const char *plugin : {TELVO_GL_PATH, TELVO_SOFT_PATH}) {
    SCOPED_TRACE(plugin);
    talk_base::TempFolder folder;
    const call_driver::DriverRun run =
        call_driver::RunDriver(folder, CALL_DRIVER_PATH, PEPPER_HOST_PATH, plugin,
                               {Script("alice@telvo.test", "bob@telvo.test", true),
                                Script("bob@telvo.test", "alice@telvo.test", false)});
    EXPECT_EQ(0, run.status) << run.err;
    for (int host : {1, 2}) {
      SCOPED_TRACE("host " + std::to_string(host));
      int upright = 0, upright_larger = 0, wrong = 0;
      const std::vector<std::string> frames =
          FramesIn(run.work + "host" + std::to_string(host) + "/frames/");
      // A spread of at most kChecked frames is enough, and keeps the test short.
      constexpr size_t kChecked = 120;
      const size_t step = std::max<size_t>(1, frames.size() / kChecked);
      for (size_t i = 0; i < frames.size(); i += step) {
        const Frame frame = ShownIn(frames[i]);
        upright += frame.shown == Shown::kUpright;
        upright_larger += frame.shown == Shown::kUpright && frame.width == 256;
        wrong += frame.shown == Shown::kTurnedOrMirrored;
      }
      EXPECT_GT(upright, 0) << frames.size() << " frames\n" << run.err;
      EXPECT_EQ(0, wrong);
      if (host == 1) {
        EXPECT_GT(upright_larger, 0) << "after the lost context and the view change";
      }
    }
  }
}

} // namespace
