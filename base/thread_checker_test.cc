/*
 * Exercises ThreadChecker from the test's own thread, a named worker and short-lived plain
 * threads. Debug builds cover passing, aborting and rebinding; NDEBUG builds cover the empty
 * check. The helpers wait for the check to finish, so a binding made on another thread is in place
 * before the next step.
 */
#include "base/thread_checker.h"

#include <functional>
#include <memory>
#include <thread>

#include "base/message_handler.h"
#include "base/thread.h"
#include "gtest/gtest.h"

namespace talk_base {
namespace {

class RunOnThread : public MessageHandler {
public:
  explicit RunOnThread(std::function<void()> work) : work_(std::move(work)) {}
  void OnMessage(Message *) override { work_(); }

private:
  std::function<void()> work_;
};

void CheckOn(Thread *thread, const ThreadChecker &checker) {
  RunOnThread check([&] { checker.Check("Work"); });
  thread->Send(&check);
}

void CheckOnNewThread(const ThreadChecker &checker) {
  std::thread([&] { checker.Check("Work"); }).join();
}

class ThreadCheckerTest : public testing::Test {
protected:
  void SetUp() override {
    // The worker is already running when a death statement starts. This style runs the test binary
    // afresh for it instead of going on in a bare fork of a threaded process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(worker_->Start());
  }
  std::unique_ptr<Thread> worker_ = CreateNamedThread("voip.w");
};

TEST_F(ThreadCheckerTest, TheOwningThreadPasses) {
  ThreadChecker given("Engine", worker_.get());
  CheckOn(worker_.get(), given);
  CheckOn(worker_.get(), given);

  ThreadChecker first_use("Engine");
  CheckOnNewThread(first_use);
  ThreadChecker bound_here("Engine");
  bound_here.Check("Work");
  bound_here.Check("Other");
}

#ifndef NDEBUG

TEST_F(ThreadCheckerTest, AnotherThreadAbortsNamingTheObjectMethodAndBothThreads) {
  ThreadChecker given("Engine", worker_.get());
  EXPECT_DEATH(given.Check("SetAccount"),
               "Engine::SetAccount called on thread .*, owned by \"#voip.w\"");

  ThreadChecker first_use("Engine");
  CheckOn(worker_.get(), first_use);
  // The owner appears as "thread" and an id although it is the named worker: binding on first use
  // keeps the system id, not the Thread.
  EXPECT_DEATH(first_use.Check("SetAccount"),
               "Engine::SetAccount called on thread .*, owned by thread ");

  auto other = CreateNamedThread("voip.net");
  ASSERT_TRUE(other->Start());
  EXPECT_DEATH(CheckOn(other.get(), given), "Engine::Work called on \"#voip.net\", owned by "
                                            "\"#voip.w\"");
}

TEST_F(ThreadCheckerTest, RebindMovesTheOwnership) {
  ThreadChecker checker("Engine");
  checker.Check("Work");
  checker.Rebind(worker_.get());
  CheckOn(worker_.get(), checker);
  EXPECT_DEATH(checker.Check("Work"), "owned by \"#voip.w\"");

  // With no owner given, the next check binds again. The new thread makes that check, so this
  // thread is now the stranger.
  checker.Rebind();
  CheckOnNewThread(checker);
  EXPECT_DEATH(checker.Check("Work"), "Engine::Work called on thread ");
}

#else

TEST_F(ThreadCheckerTest, ReleaseBuildsCheckNothing) {
  ThreadChecker given("Engine", worker_.get());
  given.Check("Work");
  CheckOnNewThread(given);
}

#endif

} // namespace
} // namespace talk_base
