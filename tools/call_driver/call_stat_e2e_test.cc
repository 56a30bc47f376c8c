// A video call between two pages, each with the shipped plugin and its engine, driven by page
// commands only: each side publishes the call's record to the local statistics service, and its
// backup file, read by protoc, holds the record with the transport's connection and the
// histograms of the video that side received.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "testing/stat_service.h"
#include "testing/temp_folder.h"
#include "tools/call_driver/audio_record_check.h"
#include "tools/call_driver/driver_run_fixture.h"

namespace {

// One side's page: its account and devices (a test-pattern camera, a tone), a small view, then
// the part of the call that is its own.
std::string Page(const std::string &account, int tone, const std::string &call) {
  return "!env TELVO_AUDIO_CARDS=off\n"
         "!env TELVO_VIDEO_DEVICES=pattern,id=cam,name=Test Camera\n"
         "!env TELVO_AUDIO_DEVICES=capture,id=mic,name=Microphone,tone=" +
         std::to_string(tone) +
         ",rate=48000,channels=1;render,id=spk,name=Speaker,file=$DATA/../speaker.wav,"
         "rate=48000,channels=1\n"
         "!new 160 90\n"
         "{\"instance_type\":\"main\",\"voip_path\":\"$DATA\"}\n"
         "[0,1,\"{\\\"command\\\":\\\"voip_setAccount\\\",\\\"id\\\":\\\"" +
         account +
         "\\\"}\"]\n"
         "[0,2,\"{\\\"command\\\":\\\"voip_mainWindowAdd\\\"}\"]\n"
         "!wait voip_viewAdded\n"
         "[0,3,\"{\\\"command\\\":\\\"voip_enableOutgoingVideo\\\",\\\"enable\\\":true}\"]\n"
         "[0,4,\"{\\\"command\\\":\\\"voip_setDevice\\\",\\\"device_type\\\":\\\"video_"
         "capturing\\\","
         "\\\"uid\\\":\\\"virtual:cam\\\"}\"]\n"
         "!stop_on \"session_event\":12\n"
         "!stop_on \"session_event\":13\n"
         "!stop_on \"session_event\":14\n" +
         call;
}

const char kAlice[] = "alice@stat.test";
const char kBob[] = "bob@stat.test";

TEST(CallStatE2eTest, EachSideRecordsTheConnectionAndTheReceivedVideo) {
  const std::string alice =
      Page(kAlice, 440,
           "[0,5,\"{\\\"command\\\":\\\"voip_callStart\\\",\\\"video\\\":true,\\\"id\\\":\\\"" +
               std::string(kBob) +
               "\\\"}\"]\n"
               "!wait \"session_event\":30 30000\n"
               "!pause 2000\n"
               "[0,6,\"{\\\"command\\\":\\\"voip_callStop\\\",\\\"id\\\":\\\"" +
               kBob + "\\\"}\"]\n!wait voip_sessionEvent 10000\n");
  const std::string bob = Page(
      kBob, 660,
      "!wait " + std::string(kAlice) +
          " 30000\n"
          "[0,5,\"{\\\"command\\\":\\\"voip_callAccept\\\",\\\"video\\\":true,\\\"id\\\":\\\"" +
          kAlice + "\\\"}\"]\n!wait \"session_event\":1 40000\n");
  // Without a service the record stays in each side's backup file; published to the service
  // the deployment setting names, it is in that side's upload and leaves the backup.
  for (const bool published : {false, true}) {
    SCOPED_TRACE(published ? "published" : "kept");
    talk_base::TempFolder folder;
    const call_driver::DriverRun run = call_driver::RunDriver(
        folder, CALL_DRIVER_PATH, PEPPER_HOST_PATH, TELVO_GL_PATH, {alice, bob},
        published ? std::string("--stat-service ") + TELVO_SOURCE_DIR : "");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string uploads = folder.ReadFile("work/stat_uploads.txt");
    struct Side {
      int host;
      const char *peer;
    } sides[] = {{1, kBob}, {2, kAlice}};
    std::map<int, std::string> records;
    for (const Side &side : sides) {
      SCOPED_TRACE(side.host);
      const std::string kept = talk_base::DecodeStatBackup(
          run.work + "host" + std::to_string(side.host) + "/data/vplog.dat", TELVO_SOURCE_DIR);
      const std::string peer = "peer: \"" + std::string(side.peer) + "\"";
      std::string record = kept;
      if (published) {
        EXPECT_EQ(std::string::npos, kept.find(peer)) << kept;
        // The one upload that names this side's peer.
        record = call_driver::UploadNaming(uploads, peer);
        ASSERT_NE("", record) << uploads << run.err;
      }
      EXPECT_NE(record.find(peer), std::string::npos) << record;
      EXPECT_NE(record.find("type: TYPE_CONNECTION"), std::string::npos) << record;
      EXPECT_NE(record.find("type: TYPE_CALL_ENDED"), std::string::npos) << record;
      EXPECT_NE(record.find("name: \"v.Rx.FrameDelta\""), std::string::npos) << record;
      EXPECT_NE(record.find("name: \"v.Rx.FrameSize\""), std::string::npos) << record;
      records[side.host] = record;
    }
    // Each speaker played the peer's tone within 3 dB of the level the peer's processing sent
    // (its gain control's digital stage may lift the microphone's level).
    for (const Side &side : sides) {
      SCOPED_TRACE(side.host);
      const long sent_rms = call_driver::AudioStatItem(records[3 - side.host], "stat_b", 5);
      ASSERT_GT(sent_rms, 0) << records[3 - side.host];
      const double heard_rms =
          call_driver::SoundRms(run.work + "host" + std::to_string(side.host) + "/speaker.wav");
      ASSERT_GT(heard_rms, 0) << "the speaker played the peer";
      EXPECT_NEAR(0, 20 * std::log10(heard_rms / double(sent_rms)), 3)
          << "heard " << heard_rms << ", sent " << sent_rms;
    }
  }
}

} // namespace
