/*
 * Runs real threads against the wrapper and checks names, the end of the loop, restart, affinity
 * and the failed stop. Most tests hand a CountingWork to NewThread: its Run reports through
 * atomics and a promise, so the test thread can follow the worker without a sleep. The two tests
 * of a stop that times out use ThreadPosix directly, because they shorten its stop timeout, and a
 * run function held back by promises. Thread names are read back from the kernel.
 */
#include "base/thread_wrapper.h"

#include <atomic>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/platform_thread.h"
#include "base/thread_posix.h"

namespace webrtc {
namespace {

// What the kernel calls thread `id` of this process.
std::string SystemThreadName(unsigned int id) {
  // This entry exists only while the thread lives, so the name has to be read before Stop; for an
  // ended thread the result is empty. getline drops the newline at the end.
  std::ifstream comm("/proc/self/task/" + std::to_string(id) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// Counts its calls and asks for `calls_wanted` of them (0: until stopped).
struct CountingWork {
  std::atomic<int> calls{0};
  int calls_wanted = 0;
  std::promise<void> last_call;
  std::atomic<unsigned int> worker_id{0};

  static bool Run(void *object) {
    auto *work = static_cast<CountingWork *>(object);
    work->worker_id = static_cast<unsigned int>(talk_base::CurrentThreadId());
    // The count is at least 1 here, so a calls_wanted of 0 never matches and the loop goes on.
    // With 5, calls one to four return true and the fifth fulfils the promise. That happens once
    // per object: a second set_value would throw.
    const int done = ++work->calls;
    if (done == work->calls_wanted) {
      work->last_call.set_value();
      return false;
    }
    return true;
  }
};

// The thread gets only a pointer to `work`, so `work` has to be declared before the wrapper and
// outlive the calls.
std::unique_ptr<ThreadWrapper> NewThread(CountingWork &work, const char *name = "worker") {
  return std::unique_ptr<ThreadWrapper>(ThreadWrapper::CreateThread(
      &CountingWork::Run, &work, talk_base::kThreadPriorityNormal, name));
}

TEST(ThreadWrapperTest, StartReturnsOnceTheNamedThreadRuns) {
  CountingWork work;
  auto thread = NewThread(work, "a-rather-long-worker-name");
  unsigned int id = 0;
  ASSERT_TRUE(thread->Start(id));
  EXPECT_NE(id, 0u);
  // The name is set before Start returns; the system keeps 15 bytes of it.
  EXPECT_EQ(SystemThreadName(id), "a-rather-long-w");
  EXPECT_TRUE(thread->Stop());
  // Compared after Stop, because Start promises a running thread, not that the first call has
  // already stored its id.
  EXPECT_EQ(work.worker_id.load(), id) << "the run function ran on the reported thread";
}

TEST(ThreadWrapperTest, RunFunctionReturningFalseEndsTheLoop) {
  struct Case {
    const char *name;
    int calls_wanted;
  };
  const Case cases[] = {{"false on the first call", 1}, {"false on the fifth call", 5}};
  for (const Case &c : cases) {
    CountingWork work;
    work.calls_wanted = c.calls_wanted;
    auto thread = NewThread(work);
    unsigned int id = 0;
    ASSERT_TRUE(thread->Start(id)) << c.name;
    // Stop ends the loop itself: let the run function end it first.
    work.last_call.get_future().wait();
    EXPECT_TRUE(thread->Stop()) << c.name;
    EXPECT_EQ(work.calls.load(), c.calls_wanted) << c.name;
  }
}

TEST(ThreadWrapperTest, StopEndsALoopingThreadAndItCanStartAgain) {
  CountingWork work;
  auto thread = NewThread(work);
  unsigned int id = 0;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(thread->Start(id)) << "round " << round;
    EXPECT_FALSE(thread->Start(id)) << "already running, round " << round;
    EXPECT_TRUE(thread->Stop()) << "round " << round;
    const int calls = work.calls.load();
    // Even a Stop directly after Start must leave at least one call behind.
    EXPECT_GE(calls, 1);
    EXPECT_TRUE(thread->Stop()) << "stopping again";
    EXPECT_EQ(work.calls.load(), calls) << "no call after Stop";
  }
}

TEST(ThreadWrapperTest, OperationsWithoutARunningThread) {
  // With no run function there is never a thread: Start and SetAffinity fail, while Stop and
  // Terminate succeed because nothing is left to end. The base class's Terminate returns false, so
  // the true comes from the created class.
  std::unique_ptr<ThreadWrapper> no_function(
      ThreadWrapper::CreateThread(nullptr, nullptr, talk_base::kThreadPriorityNormal, nullptr));
  unsigned int id = 0;
  EXPECT_FALSE(no_function->Start(id));
  EXPECT_TRUE(no_function->Stop());
  EXPECT_TRUE(no_function->Terminate());
  const int processor = 0;
  EXPECT_FALSE(no_function->SetAffinity(&processor, 1));
}

TEST(ThreadWrapperTest, SetAffinity) {
  CountingWork work;
  auto thread = NewThread(work);
  unsigned int id = 0;
  ASSERT_TRUE(thread->Start(id));
  cpu_set_t allowed;
  // The process may be barred from processor 0, so the test looks for the first one it may use:
  // with processors 2 and 3 allowed, `usable` becomes 2.
  ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  int usable = 0;
  while (!CPU_ISSET(usable, &allowed)) {
    ++usable;
  }
  // One past the highest processor number a cpu_set_t can hold.
  const int out_of_range = CPU_SETSIZE;
  EXPECT_TRUE(thread->SetAffinity(&usable, 1));
  EXPECT_FALSE(thread->SetAffinity(&out_of_range, 1));
  EXPECT_FALSE(thread->SetAffinity(&usable, 0));
  EXPECT_FALSE(thread->Terminate()) << "no safe forced end of a running thread";
  EXPECT_TRUE(thread->Stop());
}

// A run function that does not return in time is not reported as stopped; it finishes later on
// its own, after the wrapper is gone, without touching it.
TEST(ThreadWrapperTest, StopReportsFailureWhenTheThreadDoesNotEndInTime) {
  // The promises fix the order: the worker reports that it is inside the call, blocks until
  // released, then reports that it is done with the object.
  struct BlockedWork {
    std::promise<void> entered;
    std::promise<void> release;
    std::promise<void> finished;
    static bool Run(void *object) {
      auto *work = static_cast<BlockedWork *>(object);
      work->entered.set_value();
      work->release.get_future().wait();
      work->finished.set_value();
      return false;
    }
  } work;
  auto *thread =
      new ThreadPosix(&BlockedWork::Run, &work, talk_base::kThreadPriorityNormal, "blocked");
  thread->set_stop_timeout_ms(50);
  unsigned int id = 0;
  ASSERT_TRUE(thread->Start(id));
  // Without this wait, Stop could come before the run function has blocked, and succeed.
  work.entered.get_future().wait();
  EXPECT_FALSE(thread->Stop());
  // The wrapper goes while its run function is still blocked; only then is the worker released, so
  // the rest of the call runs without a wrapper.
  delete thread;
  work.release.set_value();
  // `work` is on this stack, so the test must not return while the worker still uses it.
  work.finished.get_future().wait();
}

// After a failed Stop the owner can still wait for the run function to be done with its object.
TEST(ThreadWrapperTest, WaitUntilEndedWaitsForAThreadStopLeftRunning) {
  struct BlockedWork {
    std::promise<void> entered;
    std::promise<void> release;
    std::atomic<bool> returned{false};
    static bool Run(void *object) {
      auto *work = static_cast<BlockedWork *>(object);
      work->entered.set_value();
      work->release.get_future().wait();
      work->returned = true;
      // If the earlier stop request were lost, the loop would call again and the second
      // entered.set_value would throw.
      return true; // only the stop ends the loop
    }
  } work;
  ThreadPosix thread(&BlockedWork::Run, &work, talk_base::kThreadPriorityNormal, "blocked");
  thread.set_stop_timeout_ms(50);
  unsigned int id = 0;
  ASSERT_TRUE(thread.Start(id));
  work.entered.get_future().wait();
  EXPECT_FALSE(thread.Stop());
  // The release comes from another thread because this one is about to block in WaitUntilEnded.
  // `returned` is set only after the release, so finding it true shows that the wait lasted until
  // then.
  std::thread releaser([&work] { work.release.set_value(); });
  thread.WaitUntilEnded();
  EXPECT_TRUE(work.returned.load());
  releaser.join();
}

TEST(ThreadWrapperTest, WaitUntilEndedReturnsAtOnceWithoutARunningThread) {
  CountingWork work;
  auto thread = NewThread(work);
  thread->WaitUntilEnded(); // never started
  unsigned int id = 0;
  ASSERT_TRUE(thread->Start(id));
  ASSERT_TRUE(thread->Stop());
  thread->WaitUntilEnded(); // stopped
}

TEST(ThreadWrapperTest, NamedThreadsTakeTheirNameFromTheTable) {
  CountingWork work;
  // Both calls return before a thread object is made, so there is nothing to free.
  EXPECT_EQ(CreateNamedThreadWrapper(&CountingWork::Run, &work, "no.such.thread"), nullptr);
  EXPECT_EQ(CreateNamedThreadWrapper(&CountingWork::Run, &work, nullptr), nullptr);
  std::unique_ptr<ThreadWrapper> thread(
      CreateNamedThreadWrapper(&CountingWork::Run, &work, "a.playout"));
  ASSERT_NE(thread, nullptr);
  unsigned int id = 0;
  ASSERT_TRUE(thread->Start(id));
  EXPECT_EQ(SystemThreadName(id), "#a.playout");
  EXPECT_TRUE(thread->Stop());
}

TEST(ThreadWrapperTest, SetThreadNameForDebuggerNamesTheCallingThread) {
  // The name is set on a thread of its own, which leaves the test's thread with its old name. At
  // 14 characters it fits the kernel's limit of 15 uncut.
  const std::string name =
      std::async(std::launch::async, [] {
        SetThreadNameForDebugger("capture_thread");
        return SystemThreadName(static_cast<unsigned int>(talk_base::CurrentThreadId()));
      }).get();
  EXPECT_EQ(name, "capture_thread");
}

} // namespace
} // namespace webrtc
