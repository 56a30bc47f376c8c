/*
 * Runs MasksSession against a real LumoChannel with mocked engines and a fake writer, and compares
 * the reports meant for the page as whole lists, so a surplus report fails as well as a missing
 * one. The environment's callbacks append to the fixture's vectors, and a flag there decides
 * whether the session finds a channel at all.
 */
#include "libvoip/voip2/masks_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/thread.h"
#include "libvoip/voip2/fake_mp4_writer.h"
#include "libvoip/voip2/lumo_channel.h"
#include "libvoip/voip2/mock_vie_wrap.h"
#include "libvoip/voip2/mock_voe_wrap.h"
#include "testing/fake_clock.h"

namespace voip2 {
namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

// The channel needs an observer, but these tests judge only what MasksSession itself reports.
class NoLumoObserver : public LumoChannelObserver {
public:
  void OnSnapPicture(const std::vector<uint8_t> &, unsigned, unsigned) override {}
  void OnSnapStatus(const std::string &, SnapRecordingStatus, unsigned, unsigned,
                    const std::vector<uint8_t> &) override {}
};

struct Report {
  std::string snap_id;
  int status;
  unsigned value_a, value_b;
  bool operator==(const Report &other) const {
    return snap_id == other.snap_id && status == other.status && value_a == other.value_a &&
           value_b == other.value_b;
  }
};

class MasksSessionTest : public testing::Test {
protected:
  void SetUp() override {
    ON_CALL(voe_, SetAudioModeControl(_)).WillByDefault(Return(true));
    ON_CALL(voe_, StartRecording()).WillByDefault(Return(true));
    ON_CALL(voe_, RegisterExternalMediaProcessing(_, _, _)).WillByDefault(Return(true));
    channel_ = std::make_unique<LumoChannel>(
        &voe_, &vie_, &thread_, &observer_,
        [](Mp4AsyncWriterObserver *) { return std::make_unique<FakeMp4Writer>(); });
  }

  // The callbacks capture the fixture and read with_channel_ at each call, so a test can take the
  // channel away or give it back while a session lives.
  MasksSession::Environment Environment() {
    return {[this] { return with_channel_ ? channel_.get() : nullptr; },
            [this](int mode) { capture_modes_.push_back(mode); },
            [this](const std::string &id, int status, unsigned a, unsigned b) {
              reports_.push_back({id, status, a, b});
            }};
  }

  talk_base::ScopedFakeClock clock_;
  talk_base::AutoThread thread_;
  NiceMock<MockVoEWrap> voe_;
  NiceMock<MockViEWrap> vie_;
  NoLumoObserver observer_;
  // Declared after the engines, thread and observer it is given, so it is destroyed before them.
  std::unique_ptr<LumoChannel> channel_;
  bool with_channel_ = true;
  std::vector<int> capture_modes_;
  std::vector<Report> reports_;
};

// Each case starts snap "a" and ends it in one way. Only a written snap carries the fake writer's
// counters, 3 and 4; the other endings report zeros.
TEST_F(MasksSessionTest, EachWayASnapGoes) {
  const auto mode = static_cast<voip::VoipSnapMode>(1);
  const struct Case {
    const char *name;
    std::function<void(MasksSession &, LumoChannel &)> end;
    std::vector<Report> reports; // after the start's report
  } cases[] = {
      {"stopped: written with the writer's counters",
       [](MasksSession &s, LumoChannel &) { s.StopSnap("a", false); },
       {{"a", 2, 3, 4}}},
      {"stopped without an id: the running one",
       [](MasksSession &s, LumoChannel &) { s.StopSnap("", false); },
       {{"a", 2, 3, 4}}},
      {"a stop for another id is ignored",
       [](MasksSession &s, LumoChannel &) { s.StopSnap("b", false); },
       {}},
      {"cancelled",
       [](MasksSession &s, LumoChannel &) { s.StopSnap("a", true); },
       {{"a", 3, 0, 0}}},
      {"the camera changed",
       [](MasksSession &s, LumoChannel &) { s.CancelForCameraChange(); },
       {{"a", 7, 0, 0}}},
      {"the session ended",
       [](MasksSession &s, LumoChannel &c) { s.OnSessionEnding(c); },
       {{"a", 5, 0, 0}}},
  };
  // The session is new in each round but the channel is shared, so a snap left running would make
  // the next round's start fail.
  for (const Case &c : cases) {
    reports_.clear();
    capture_modes_.clear();
    MasksSession session(Environment());
    session.StartSnap("a", false, mode, 0);
    // Must add neither a report nor a second entry in capture_modes_.
    session.StartSnap("a", false, mode, 0); // the running snap again: nothing more
    ASSERT_EQ(std::vector<Report>({{"a", 0, 0, 0}}), reports_) << c.name;
    EXPECT_EQ(std::vector<int>{MasksSession::kSnapCaptureMode}, capture_modes_) << c.name;
    reports_.clear();
    c.end(session, *channel_);
    EXPECT_EQ(c.reports, reports_) << c.name;
    // An empty list means that the stop was ignored and the snap still runs, so it is cancelled
    // below to free the channel for the next case.
    if (!c.reports.empty()) {
      EXPECT_EQ("", session.running_snap()) << c.name;
      EXPECT_FALSE(channel_->recording()) << c.name;
    } else {
      session.StopSnap("a", true);
    }
  }
}

// Without a channel only the start reports, with status 4; the stop and the camera change pass in
// silence.
TEST_F(MasksSessionTest, WithoutAMasksSessionOrARecordingMicrophone) {
  with_channel_ = false;
  MasksSession session(Environment());
  session.StartSnap("a", false, static_cast<voip::VoipSnapMode>(1), 0);
  session.StopSnap("a", false);
  session.CancelForCameraChange();
  EXPECT_EQ(std::vector<Report>({{"a", 4, 0, 0}}), reports_);

  with_channel_ = true;
  reports_.clear();
  // The microphone refuses once. The same id is then tried again, which works only because the
  // failed start did not keep it: otherwise the second call would count as a repeat and report
  // nothing.
  EXPECT_CALL(voe_, StartRecording()).WillOnce(Return(false)).WillRepeatedly(Return(true));
  session.StartSnap("a", false, static_cast<voip::VoipSnapMode>(1), 0);
  EXPECT_EQ("", session.running_snap()) << "a snap that did not start keeps no id";
  session.StartSnap("a", false, static_cast<voip::VoipSnapMode>(1), 0);
  EXPECT_EQ(std::vector<Report>({{"a", 6, 0, 0}, {"a", 0, 0, 0}}), reports_);
  // Ends the snap that the second start left running.
  session.StopSnap("a", true);
}

TEST_F(MasksSessionTest, TheSessionEndingWithoutARunningSnapReportsNothing) {
  MasksSession session(Environment());
  // Given an idle channel, this finds no recording to close, and the camera change after it finds
  // no id to cancel.
  session.OnSessionEnding(*channel_);
  session.CancelForCameraChange();
  EXPECT_TRUE(reports_.empty());
}

} // namespace
} // namespace voip2
