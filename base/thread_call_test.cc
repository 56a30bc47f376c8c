#include "base/thread_call.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/event.h"
#include "base/message_handler.h"
#include "base/thread.h"

namespace talk_base {
namespace {

// Generous: only a broken build waits this long.
constexpr int kBoundMs = 30000;
constexpr uint32_t kCallId = 7;

// A handler as the engine's classes write one: calls first, its own messages after.
class CallHandler : public MessageHandler {
public:
  void OnMessage(Message *message) override {
    if (!RunCall(message))
      ++other_messages;
  }
  std::atomic<int> other_messages{0};
};

class ThreadCallTest : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(thread_.Start()); }

  Thread thread_;
  CallHandler handler_;
};

TEST_F(ThreadCallTest, WorkRunsOnTheTargetThreadInPostingOrder) {
  std::vector<int> order;
  std::thread::id ran_on;
  PostCall(&thread_, &handler_, kCallId, [&] { order.push_back(1); });
  PostCall(&thread_, &handler_, kCallId, [&] {
    order.push_back(2);
    ran_on = std::this_thread::get_id();
  });
  ASSERT_TRUE(WaitForPosted(&thread_, &handler_, kCallId, kBoundMs));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_NE(ran_on, std::this_thread::get_id());

  EXPECT_EQ(SendCall(&thread_, &handler_, kCallId, [] { return std::string("sent"); }),
            std::optional<std::string>("sent"));
  EXPECT_EQ(PostAndWait(&thread_, &handler_, kCallId, kBoundMs, [] { return 42; }),
            std::optional<int>(42));
  EXPECT_TRUE(SendCall(&thread_, &handler_, kCallId, [] {}));
  EXPECT_EQ(handler_.other_messages, 0);
}

// A call made on the target thread itself would wait for itself: it runs at once instead, for
// every form, before the call returns.
TEST_F(ThreadCallTest, ACallerOnTheTargetThreadRunsTheWorkAtOnce) {
  auto nested = [&] {
    std::vector<std::string> ran;
    PostCall(&thread_, &handler_, kCallId, [&] { ran.push_back("post"); });
    ran.push_back(*SendCall(&thread_, &handler_, kCallId, [] { return std::string("send"); }));
    ran.push_back(*PostAndWait(&thread_, &handler_, kCallId, Event::kForever,
                               [] { return std::string("post and wait"); }));
    ran.push_back(WaitForPosted(&thread_, &handler_, kCallId) ? "barrier" : "no barrier");
    return ran;
  };
  EXPECT_EQ(
      SendCall(&thread_, &handler_, kCallId, nested),
      (std::optional<std::vector<std::string>>({"post", "send", "post and wait", "barrier"})));
}

// A stopped thread never runs the work: every form answers at once, with an empty result, and
// what the posted work owned is released.
TEST_F(ThreadCallTest, AStoppedThreadGivesEmptyResultsWithoutWaiting) {
  thread_.Stop();
  auto owned = std::make_shared<int>(0);
  std::atomic<bool> ran{false};
  PostCall(&thread_, &handler_, kCallId, [&ran, owned] { ran = true; });
  EXPECT_EQ(SendCall(&thread_, &handler_, kCallId, [&] { return ran = true; }), std::nullopt);
  EXPECT_FALSE(SendCall(&thread_, &handler_, kCallId, [&] { ran = true; }));
  EXPECT_EQ(
      PostAndWait(&thread_, &handler_, kCallId, Event::kForever, [&ran] { return ran = true; }),
      std::nullopt);
  EXPECT_FALSE(WaitForPosted(&thread_, &handler_, kCallId));
  EXPECT_FALSE(ran);
  EXPECT_EQ(owned.use_count(), 1);
}

// A caller that stops waiting leaves the work valid: it still runs once the thread gets to it.
TEST_F(ThreadCallTest, AWaitThatTimesOutLeavesTheWorkToRunLater) {
  Event release(true, false);
  PostCall(&thread_, &handler_, kCallId, [&] { release.Wait(kBoundMs); });
  auto result = std::make_shared<std::atomic<int>>(0);
  EXPECT_EQ(PostAndWait(&thread_, &handler_, kCallId, 10, [result] { return *result = 5; }),
            std::nullopt);
  release.Set();
  ASSERT_TRUE(WaitForPosted(&thread_, &handler_, kCallId, kBoundMs));
  EXPECT_EQ(*result, 5);
}

// Clearing a handler's messages drops its posted calls like any other message.
TEST_F(ThreadCallTest, ClearedCallsNeverRun) {
  Event release(true, false);
  Event blocking(true, false);
  PostCall(&thread_, &handler_, kCallId, [&] {
    blocking.Set();
    release.Wait(kBoundMs);
  });
  ASSERT_TRUE(blocking.Wait(kBoundMs));
  auto owned = std::make_shared<int>(0);
  std::atomic<bool> ran{false};
  PostCall(&thread_, &handler_, kCallId, [&ran, owned] { ran = true; });
  thread_.Clear(&handler_, kCallId);
  release.Set();
  ASSERT_TRUE(WaitForPosted(&thread_, &handler_, kCallId, kBoundMs));
  EXPECT_FALSE(ran);
  EXPECT_EQ(owned.use_count(), 1);
}

} // namespace
} // namespace talk_base
