// The factory's engine with the "@Lumo" session and a virtual camera: a snap starts, records the
// camera and the microphone through the shipped MP4 writer, and the pieces the page receives
// before the snap's "written" status make a file that ffprobe and ffmpeg read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "libvoip/voip2/config.h"
#include "libvoip/voip2/fake_voip_page.h"
#include "libvoip/voip2/voip2.h"
#include "testing/ffmpeg_tool.h"
#include "testing/mp4_file.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"
#include "testing/wav_file.h"

namespace voip2 {
namespace {

constexpr int kWaitMs = 30000;
constexpr char kMasksPeer[] = "@Lumo";
constexpr char kSnapId[] = "factory-snap";
constexpr int kSnapData = 1;
constexpr int kSnapWritten = 2;

// The page's side: the snap's statuses in order and its pieces placed by offset until the snap
// is reported written.
class SnapPage : public FakeVoipPage {
public:
  void SessionEvent(const char *, const char *peer_id, const char *, voip2::SessionEvent) override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (peer_id && std::string(peer_id) == kMasksPeer)
      masks_session_seen_ = true;
  }
  void SnapRecordingStatusChanged(const char *peer_id, SnapRecordingStatus status, unsigned value_a,
                                  unsigned value_b, const unsigned char *data,
                                  unsigned length) override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!peer_id || std::string(peer_id) != kSnapId)
      return;
    if (status != kSnapData) {
      statuses_.push_back(status);
      return;
    }
    ++pieces_;
    if (data && length && !Written()) {
      EXPECT_EQ(value_b, length);
      file_.Write(value_a, data, length);
    }
  }

  bool masks_session_seen() {
    std::lock_guard<std::mutex> hold(mutex_);
    return masks_session_seen_;
  }
  std::vector<int> statuses() {
    std::lock_guard<std::mutex> hold(mutex_);
    return statuses_;
  }
  int pieces() {
    std::lock_guard<std::mutex> hold(mutex_);
    return pieces_;
  }
  testing_media::AssembledFile file() {
    std::lock_guard<std::mutex> hold(mutex_);
    return file_;
  }

private:
  bool Written() const { return !statuses_.empty() && statuses_.back() == kSnapWritten; }

  std::mutex mutex_;
  bool masks_session_seen_ = false;
  std::vector<int> statuses_;
  int pieces_ = 0;
  testing_media::AssembledFile file_;
};

TEST(FactorySnapTest, MasksSessionSnapIsWrittenAndPlays) {
  ASSERT_TRUE(testing_media::FfmpegAvailable());
  talk_base::TempFolder folder;
  // A small camera keeps the encoding light under the sanitizers.
  const std::string clip = folder.path() + "camera.y4m";
  ASSERT_TRUE(testing_media::MakeCameraClip(clip, 320, 240, 15));
  setenv("TELVO_AUDIO_CARDS", "off", 1);
  setenv("TELVO_AUDIO_DEVICES",
         "capture,id=mic,name=Microphone,tone=1000,rate=48000,channels=1;"
         "render,id=spk,name=Speaker,rate=48000,channels=1",
         1);
  setenv("TELVO_VIDEO_DEVICES", ("y4m,id=cam,name=Clip Camera,file=" + clip).c_str(), 1);
  config::Config::Instance().ResetForTesting();

  SnapPage page;
  talk_base::TempFolder data;
  Voip2 *engine = Voip2::Create(&page, &page, "factory-test", data.path().c_str(), "127.0.0.1:9",
                                nullptr, nullptr, nullptr);
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(engine->Init(false, nullptr));
  engine->StartServiceThread();
  engine->SetDevice(VideoCapturing, "virtual:cam");
  engine->CallStart(kMasksPeer, nullptr, nullptr);
  ASSERT_TRUE(talk_base::WaitUntil([&] { return page.masks_session_seen(); }, kWaitMs));

  engine->SnapStart(kSnapId, false, static_cast<voip::VoipSnapMode>(1), 0);
  // About two seconds: each picture and each AAC frame comes in two pieces (box header, data).
  EXPECT_TRUE(talk_base::WaitUntil([&] { return page.pieces() >= 240; }, kWaitMs)) << page.pieces();
  engine->SnapStop(kSnapId, false);
  ASSERT_TRUE(talk_base::WaitUntil([&] { return page.statuses().size() >= 2; }, kWaitMs));
  engine->CallStopAll();
  Voip2::Destroy(engine);
  ASSERT_EQ((std::vector<int>{0, kSnapWritten}), page.statuses()) << "started, then written";

  const std::string path = folder.path() + "snap.mp4";
  const testing_media::AvFileCheck snap = testing_media::CheckAvFile(page.file(), path);
  ASSERT_EQ("", snap.faults);
  EXPECT_EQ(320, snap.video.width);
  EXPECT_EQ(240, snap.video.height);
  EXPECT_GT(snap.video.duration, 1.5);
  EXPECT_NEAR(snap.video.duration, snap.audio.duration, 0.3);
  EXPECT_EQ(48000, snap.audio.sample_rate);
  // The recorded sound is the microphone's tone.
  std::vector<int16_t> sound;
  ASSERT_TRUE(testing_media::DecodeAudio(path, sound));
  EXPECT_EQ(1000, testing_media::DominantFrequency(sound, 48000, {440, 660, 1000, 2000}));
}

} // namespace
} // namespace voip2
