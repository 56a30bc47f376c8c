/*
 * Checks how the process-wide engine is created, shared and destroyed, against a real temporary
 * folder and a mocked statistics sink. The fixture installs its hooks in the process-wide
 * component set and resets the settings, since both outlive a single case. A case that gets an
 * engine must destroy it before it ends: the next Create would otherwise return the old one, and
 * the hooks point into the fixture.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "libvoip/voip2/config.h"
#include "libvoip/voip2/engine_components.h"
#include "libvoip/voip2/mock_call_stat.h"
#include "libvoip/voip2/voip2.h"
#include "libvoip/voip2/work_directory.h"

namespace voip2 {
namespace {

using ::testing::_;

// Each case gets a fresh temporary folder, default settings and a statistics double.
class FactoryTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/voip2_factory_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    config::Config::Instance().ResetForTesting();
    EngineComponents &components = ProcessEngineComponents();
    // Assigning through the reference replaces the shared set, which drops any hook left from
    // before; the two hooks below are then the only ones.
    components = EngineComponents();
    components.call_stat = [this] { return &stat_; };
    components.destroy_call_stat = [this] { ++stat_destroyed_; };
  }
  void TearDown() override {
    // The hooks captured this fixture, so they must be gone before it is destroyed.
    ProcessEngineComponents() = EngineComponents();
    config::Config::Instance().ResetForTesting();
    std::filesystem::remove_all(root_);
  }

  static bool IsDirectory(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  std::string root_;
  ::testing::NiceMock<MockCallStat> stat_;
  int stat_destroyed_ = 0;
};

TEST_F(FactoryTest, MissingArgumentsGiveNoEngineAndCreateNothing) {
  // The folder does not exist yet, so its absence after each call shows that the arguments are
  // checked before anything is made on disk.
  const std::string data = root_ + "/data";
  struct Case {
    const char *name;
    const char *build_tag;
    const char *data_path;
  } cases[] = {{"no tag", nullptr, data.c_str()},
               {"empty tag", "", data.c_str()},
               {"no path", "tag", nullptr},
               {"empty path", "tag", ""}};
  EXPECT_CALL(stat_, EnablePublisher(_, _, _, _)).Times(0);
  for (const Case &c : cases) {
    EXPECT_EQ(Voip2::Create(nullptr, nullptr, c.build_tag, c.data_path, "host", nullptr, nullptr,
                            nullptr),
              nullptr)
        << c.name;
    EXPECT_FALSE(IsDirectory(data)) << c.name;
  }
}

TEST_F(FactoryTest, PathThatIsAFileGivesNoEngine) {
  const std::string file = root_ + "/file";
  // Leaves an empty regular file at the path, where no directory can be made.
  std::fclose(std::fopen(file.c_str(), "w"));
  EXPECT_EQ(Voip2::Create(nullptr, nullptr, "tag", file.c_str(), "", nullptr, nullptr, nullptr),
            nullptr);
}

TEST_F(FactoryTest, CreatesTheWorkDirectoryAndReturnsTheSameEngineUntilDestroyed) {
  const std::string data = root_ + "/data";
  // Both expectations are set before the first Create. They differ in the tag, so each one matches
  // its own engine; the ignored call with "other" would match neither and fail the case.
  EXPECT_CALL(stat_, EnablePublisher(true, "QRD_PP_build_10", data, "calls.example"));
  EXPECT_CALL(stat_, EnablePublisher(true, "tag", data, ""));
  Voip2 *engine = Voip2::Create(nullptr, nullptr, "QRD_PP_build_10", data.c_str(), "calls.example",
                                nullptr, R"({"call.accept_timeout_sec": 30})", nullptr);
  ASSERT_NE(engine, nullptr);
  EXPECT_TRUE(IsDirectory(data));
  // The work directory carries a trailing slash, while the sink gets the path as the caller wrote
  // it.
  EXPECT_EQ(GetWorkDirectory(), data + "/");
  EXPECT_EQ(GetClientVersion(), "QRD_PP_build_10");
  EXPECT_EQ(config::Config::Instance().call_accept_timeout_sec.value(), 30u);
  // A second call ignores its arguments.
  EXPECT_EQ(Voip2::Create(nullptr, nullptr, "other", "", nullptr, nullptr, nullptr, nullptr),
            engine);
  Voip2::Destroy(engine);
  EXPECT_EQ(stat_destroyed_, 1);
  // Destroy cleared the shared pointer, so the same folder, now already present, serves a new
  // engine.
  Voip2 *again =
      Voip2::Create(nullptr, nullptr, "tag", data.c_str(), "", nullptr, nullptr, nullptr);
  EXPECT_NE(again, nullptr);
  Voip2::Destroy(again);
}

TEST_F(FactoryTest, AudioFilesOfTheStartParametersReplaceTheSettingsText) {
  CreatePrms prms;
  prms.use_audio_files = true;
  prms.speaker_input_file = "spk.wav";
  prms.mic_input_file = "mic.wav";
  Voip2 *engine = Voip2::Create(nullptr, nullptr, "tag", root_.c_str(), "", nullptr,
                                R"({"call.accept_timeout_sec": 30})", &prms);
  ASSERT_NE(engine, nullptr);
  const config::Config &settings = config::Config::Instance();
  EXPECT_EQ(settings.audio_spk_input_file.value(), "spk.wav");
  EXPECT_EQ(settings.audio_mic_input_file.value(), "mic.wav");
  // The text asked for 30; the value is still the default 60, which shows that the text was
  // skipped.
  EXPECT_EQ(settings.call_accept_timeout_sec.value(), 60u);
  Voip2::Destroy(engine);
}

TEST_F(FactoryTest, EngineWithoutComponentsFailsItsStartUp) {
  // Create tests each hook before it uses it, so an empty set still yields an engine; the lack
  // shows only in Init.
  ProcessEngineComponents() = EngineComponents();
  Voip2 *engine =
      Voip2::Create(nullptr, nullptr, "tag", root_.c_str(), "", nullptr, nullptr, nullptr);
  ASSERT_NE(engine, nullptr);
  EXPECT_FALSE(engine->Init(false, nullptr));
  EXPECT_EQ(engine->GetDeviceCount(AudioRecording), 0u);
  // The known text shows that a false result leaves the caller's buffer unwritten; the null
  // pointer below does the same for the peer list.
  char sas[kSasBufferSize] = "untouched";
  EXPECT_FALSE(engine->GetSAS("peer", sas));
  EXPECT_STREQ(sas, "untouched");
  char *peers = nullptr;
  engine->GetSessionPeers("peer", &peers);
  EXPECT_EQ(peers, nullptr);
  engine->StatSetInfo(nullptr);
  Voip2::Destroy(engine);
}

TEST_F(FactoryTest, StatisticsOperationsGoStraightToTheSinkWithNullTextsEmpty) {
  Voip2 *engine =
      Voip2::Create(nullptr, nullptr, "tag", root_.c_str(), "", nullptr, nullptr, nullptr);
  ASSERT_NE(engine, nullptr);
  // The mock is a NiceMock, which lets unexpected calls pass quietly, so these expectations carry
  // the whole check. Init was not called, so the values reach the sink without the engine's
  // threads.
  EXPECT_CALL(stat_, SetInfo(""));
  EXPECT_CALL(stat_, SetPair("", "value"));
  EXPECT_CALL(stat_, SetPeerValue("key", 7u, ""));
  engine->StatSetInfo(nullptr);
  engine->StatSetPair(nullptr, "value");
  engine->StatSetPeerValue("key", 7, nullptr);
  Voip2::Destroy(engine);
}

} // namespace
} // namespace voip2
