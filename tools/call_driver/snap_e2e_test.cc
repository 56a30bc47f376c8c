// The demo's snap through the Pepper host and the shipped plugin, with a small camera and a
// shorter snap: the page runs the masks session, takes the snap, and the pieces it gets before
// the "written" status make an MP4 that ffprobe reads with an H.264 and an AAC track of about
// the snap's length, and that ffmpeg decodes without a message.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/base64.h"
#include "testing/ffmpeg_tool.h"
#include "testing/mp4_file.h"
#include "testing/temp_folder.h"
#include "testing/wav_file.h"
#include "tools/call_driver/driver_run_fixture.h"

namespace {

constexpr int kSnapWritten = 2;

std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The demo's script with `camera` in place of its camera and a snap of `snap_ms`.
std::string SnapScript(const std::string &camera, int snap_ms) {
  std::istringstream demo(ReadFile(std::string(CALL_SCRIPTS_DIR) + "/snap.script"));
  std::string script;
  for (std::string line; std::getline(demo, line);) {
    if (line.rfind("!env TELVO_VIDEO_DEVICES=", 0) == 0)
      line = "!env TELVO_VIDEO_DEVICES=" + camera;
    else if (line.rfind("!pause ", 0) == 0)
      line = "!pause " + std::to_string(snap_ms);
    script += line + "\n";
  }
  return script;
}

TEST(SnapE2eTest, PageTakesASnapThatPlays) {
  ASSERT_TRUE(testing_media::FfmpegAvailable());
  talk_base::TempFolder folder;
  const std::string clip = folder.path() + "camera.y4m";
  ASSERT_TRUE(testing_media::MakeCameraClip(clip, 320, 240, 15));
  constexpr int kSnapMs = 2500;
  const std::string script = SnapScript("y4m,id=cam,name=Clip Camera,file=" + clip, kSnapMs);
  const call_driver::DriverRun run = call_driver::RunDriver(
      folder, CALL_DRIVER_PATH, PEPPER_HOST_PATH, TELVO_GL_PATH, {script}, "--no-frames");
  ASSERT_EQ(run.status, 0) << run.err;

  std::vector<int> statuses;
  testing_media::AssembledFile file;
  for (const nlohmann::json &payload : run.PayloadsOf(1)) {
    if (payload.value("command", "") != "voip_snapStatus")
      continue;
    ASSERT_EQ("alice-snap", payload.value("id", ""));
    const int status = payload.value("status", -1);
    if (status != 1) {
      statuses.push_back(status);
      continue;
    }
    ASSERT_TRUE(statuses.empty() || statuses.back() != kSnapWritten) << "a piece after the end";
    // A piece without bytes says that the file is complete.
    if (!payload.contains("data"))
      continue;
    std::string bytes;
    ASSERT_TRUE(talk_base::Base64::Decode(payload.value("data", ""), talk_base::Base64::DO_STRICT,
                                          &bytes, nullptr));
    ASSERT_EQ(payload.value("value_b", 0u), bytes.size());
    file.Write(payload.value("value_a", 0u), reinterpret_cast<const uint8_t *>(bytes.data()),
               bytes.size());
  }
  ASSERT_EQ((std::vector<int>{0, kSnapWritten}), statuses) << "started, then written";

  const std::string path = folder.path() + "snap.mp4";
  const testing_media::AvFileCheck snap = testing_media::CheckAvFile(file, path);
  ASSERT_EQ("", snap.faults);
  EXPECT_EQ(320, snap.video.width);
  EXPECT_EQ(240, snap.video.height);
  // The snap runs from its start status to the stop, give or take the host's pace.
  EXPECT_NEAR(kSnapMs / 1000.0, snap.video.duration, 0.8);
  EXPECT_NEAR(snap.video.duration, snap.audio.duration, 0.3);
  EXPECT_EQ(48000, snap.audio.sample_rate);
  EXPECT_EQ(1, snap.audio.channels);
  // The recorded sound is the script's microphone tone, 440 Hz.
  std::vector<int16_t> sound;
  ASSERT_TRUE(testing_media::DecodeAudio(path, sound));
  EXPECT_EQ(440, testing_media::DominantFrequency(sound, 48000, {440, 660, 1000, 2000}));
}

} // namespace
