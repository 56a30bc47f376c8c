#include "libvoip/voip2/packet_capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libvoip/voip2/mock_transport_mgr.h"

namespace voip2 {
namespace {

using ::testing::_;
using ::testing::AnyNumber;
using ::testing::Invoke;

// One step of a case: the page's switch, a session change followed by the engine's rule, or the
// transport's answer for the next starts.
struct Step {
  enum Kind { kEnable, kDisable, kSession, kEnd, kStartFails, kStartWorks };
  Step(Kind kind, std::string peer = std::string(), SessionStateValue state = kSessionAllocating)
      : kind(kind), peer(std::move(peer)), state(state) {}
  Kind kind;
  std::string peer;
  SessionStateValue state;
};

struct Case {
  const char *name;
  std::vector<Step> steps;
  std::vector<std::string> transport_calls;
};

class PacketCaptureTest : public ::testing::Test {
protected:
  void SetUp() override {
    EXPECT_CALL(transport_, Die()).Times(AnyNumber());
    EXPECT_CALL(transport_, StartPacketCapture(_))
        .WillRepeatedly(Invoke([this](const std::string &name) {
          calls_.push_back("start " + name);
          return start_works_;
        }));
    EXPECT_CALL(transport_, StopPacketCapture()).WillRepeatedly(Invoke([this] {
      calls_.push_back("stop");
    }));
  }

  void Run(const Step &step) {
    switch (step.kind) {
    case Step::kEnable:
      return capture_.Enable(true, sessions_);
    case Step::kDisable:
      return capture_.Enable(false, sessions_);
    case Step::kSession: {
      auto &session = sessions_[step.peer];
      if (!session)
        session = std::make_unique<SessionBase>("account of " + step.peer, step.peer, false,
                                                step.state, 0);
      session->SetState(step.state);
      return capture_.Follow(sessions_);
    }
    case Step::kEnd:
      sessions_.erase(step.peer);
      return capture_.Follow(sessions_);
    case Step::kStartFails:
      start_works_ = false;
      return;
    case Step::kStartWorks:
      start_works_ = true;
      return;
    }
  }

  ::testing::NiceMock<MockTransportMgr> transport_;
  PacketCapture capture_{&transport_};
  SessionMap<SessionBase> sessions_;
  std::vector<std::string> calls_;
  bool start_works_ = true;
};

TEST_F(PacketCaptureTest, CaptureFollowsTheFirstRunningSession) {
  const Case cases[] = {
      {"enabled with no running call creates no file; accepting a call starts it",
       {{Step::kEnable}, {Step::kSession, "bob", kSessionRinging},
        {Step::kSession, "bob", kSessionActive}},
       {"stop", "stop", "start account of bob"}},
      {"enabling twice starts one capture",
       {{Step::kSession, "bob", kSessionActive}, {Step::kEnable}, {Step::kEnable}},
       {"start account of bob"}},
      {"the first running session in peer order names the capture",
       {{Step::kSession, "carol", kSessionCalling}, {Step::kSession, "dave", kSessionActive},
        {Step::kSession, "carol", kSessionActive}, {Step::kEnable}},
       {"start account of carol"}},
      {"a second running call keeps the running capture",
       {{Step::kEnable}, {Step::kSession, "bob", kSessionActive},
        {Step::kSession, "carol", kSessionActive}, {Step::kEnd, "bob"}},
       {"stop", "start account of bob"}},
      {"the capture stops when the last running session ends",
       {{Step::kEnable}, {Step::kSession, "bob", kSessionActive},
        {Step::kSession, "carol", kSessionRinging}, {Step::kEnd, "bob"}},
       {"stop", "start account of bob", "stop"}},
      {"disabling stops the capture; disabling again does nothing",
       {{Step::kSession, "bob", kSessionActive}, {Step::kEnable}, {Step::kDisable},
        {Step::kDisable}, {Step::kEnd, "bob"}},
       {"start account of bob", "stop"}},
      {"sessions change nothing while disabled",
       {{Step::kSession, "bob", kSessionActive}, {Step::kEnd, "bob"}},
       {}},
      {"a file that cannot be opened is tried again at the next change",
       {{Step::kStartFails}, {Step::kSession, "bob", kSessionActive}, {Step::kEnable},
        {Step::kStartWorks}, {Step::kSession, "carol", kSessionActive},
        {Step::kSession, "dave", kSessionActive}},
       {"start account of bob", "start account of bob"}},
  };
  for (const Case &c : cases) {
    sessions_.clear();
    calls_.clear();
    start_works_ = true;
    capture_.Enable(false, sessions_);
    calls_.clear();
    for (const Step &step : c.steps)
      Run(step);
    EXPECT_EQ(calls_, c.transport_calls) << c.name;
  }
}

} // namespace
} // namespace voip2
