// The factory's engine with the shipped statistics sink, driven through the operations the page
// commands reach: an outgoing call that is ended leaves its record in "vplog.dat", and the next
// engine uploads it to the statistics service. Everything is read back with the standard tools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "libvoip/voip2/config.h"
#include "libvoip/voip2/fake_voip_page.h"
#include "libvoip/voip2/voip2.h"
#include "testing/stat_service.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"

namespace voip2 {
namespace {

constexpr int kWaitMs = 20000;
constexpr char kPeer[] = "bob@factory.test";

// The page's side of the engine: call messages go nowhere; the session events are kept.
class PageHost : public FakeVoipPage {
public:
  std::vector<int> EndCodes() {
    std::lock_guard<std::mutex> hold(mutex_);
    return end_codes_;
  }

  void SessionEvent(const char *, const char *peer_id, const char *,
                    voip2::SessionEvent event) override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (peer_id && std::string(peer_id) == kPeer && event >= 128 && event <= 142)
      end_codes_.push_back(event);
  }

private:
  std::mutex mutex_;
  std::vector<int> end_codes_;
};

// The record's end reason for a session end code (128 to 142), as protoc names it.
std::string StoredEndReason(int code) {
  struct Mapping {
    int code;
    int stored;
  } const mappings[] = {{128, 1}, {142, 1}, {132, 2},  {133, 2},  {134, 2},
                        {135, 3}, {136, 4}, {137, 5},  {138, 6},  {139, 7},
                        {140, 8}, {129, 9}, {130, 10}, {141, 10}, {131, 11}};
  for (const Mapping &m : mappings)
    if (m.code == code)
      return "end_reason: END_REASON_" + std::to_string(m.stored);
  return "no end reason for " + std::to_string(code);
}

class FactoryCallStatTest : public testing::Test {
protected:
  FactoryCallStatTest() {
    // Virtual sound devices only: no sound card is touched.
    setenv("TELVO_AUDIO_CARDS", "off", 1);
    setenv("TELVO_AUDIO_DEVICES",
           "capture,id=mic,name=Microphone,tone=440,rate=48000,channels=1;"
           "render,id=spk,name=Speaker,rate=48000,channels=1",
           1);
    config::Config::Instance().ResetForTesting();
  }

  // One engine of the factory from creation to destruction, towards `service_host`.
  Voip2 *StartEngine(const std::string &service_host) {
    Voip2 *engine = Voip2::Create(&host_, &host_, "factory-test", data_.path().c_str(),
                                  service_host.c_str(), nullptr, nullptr, nullptr);
    if (!engine)
      return nullptr;
    if (!engine->Init(false, nullptr)) {
      ADD_FAILURE() << "the engine does not start";
      return engine;
    }
    engine->StartServiceThread();
    engine->SetAccount("alice@factory.test", kAccountNative);
    return engine;
  }

  std::string Backup() {
    return talk_base::DecodeStatBackup(data_.path() + "vplog.dat", TELVO_SOURCE_DIR);
  }

  PageHost host_;
  talk_base::TempFolder data_;
};

TEST_F(FactoryCallStatTest, EndedCallIsKeptInTheBackupFileAndUploadedByTheNextEngine) {
  ASSERT_TRUE(talk_base::StatService::Available());
  // The first service fails every upload, so the record waits in the backup file.
  talk_base::StatService failing(500);
  ASSERT_TRUE(failing.Start()) << failing.Log();
  Voip2 *engine = StartEngine("127.0.0.1:" + std::to_string(failing.port()));
  ASSERT_NE(engine, nullptr);
  engine->CallStart(kPeer, nullptr, nullptr);
  engine->CallStopAll();
  ASSERT_TRUE(talk_base::WaitUntil([&] { return !host_.EndCodes().empty(); }, kWaitMs));
  const int end_code = host_.EndCodes().front();
  ASSERT_TRUE(talk_base::WaitUntil([&] { return !failing.RequestUris().empty(); }, kWaitMs))
      << failing.Log();
  Voip2::Destroy(engine);

  const std::string kept = Backup();
  const std::string end_reason = StoredEndReason(end_code);
  EXPECT_NE(kept.find("version: VERSION_100"), std::string::npos) << kept;
  EXPECT_NE(kept.find("peer: \"" + std::string(kPeer) + "\""), std::string::npos) << kept;
  EXPECT_NE(kept.find(end_reason), std::string::npos) << kept;
  EXPECT_EQ(talk_base::DecodeStatUpload(failing.RequestUris().front(), TELVO_SOURCE_DIR).records,
            1u);

  // The next engine restores the record and the service takes it.
  talk_base::StatService service(200);
  ASSERT_TRUE(service.Start()) << service.Log();
  engine = StartEngine("127.0.0.1:" + std::to_string(service.port()));
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(talk_base::WaitUntil([&] { return !service.RequestUris().empty(); }, kWaitMs))
      << service.Log();
  const talk_base::StatUpload upload =
      talk_base::DecodeStatUpload(service.RequestUris().front(), TELVO_SOURCE_DIR);
  EXPECT_EQ(upload.records, 1u) << upload.decoded;
  EXPECT_NE(upload.decoded.find("peer: \"" + std::string(kPeer) + "\""), std::string::npos)
      << upload.decoded;
  EXPECT_NE(upload.decoded.find(end_reason), std::string::npos) << upload.decoded;
  Voip2::Destroy(engine);
  // Published records leave the backup file.
  EXPECT_EQ(Backup().find("records {"), std::string::npos);
}

} // namespace
} // namespace voip2
