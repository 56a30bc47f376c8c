#include "base/gate_lock.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/platform_thread.h"
#include "testing/sleeping_thread.h"

namespace {

constexpr std::chrono::milliseconds kBound(5000);

// Runs `work` on a new thread and waits until that thread blocks (or finishes).
class BlockingThread {
public:
  explicit BlockingThread(std::function<void()> work)
      : thread_([this, work] {
          id_.set_value(talk_base::CurrentThreadId());
          work();
        }) {}
  ~BlockingThread() { thread_.join(); }
  bool WaitUntilBlocked() { return talk_base::WaitUntilThreadSleeps(id_future_.get(), kBound); }

private:
  std::promise<pid_t> id_;
  std::future<pid_t> id_future_ = id_.get_future();
  std::thread thread_;
};

TEST(GateLockTest, SharedHoldersShareTheGate) {
  GateLock gate;
  GateLock::SharedScope first(gate);
  // Another shared taker gets in at once and leaves again.
  std::async(std::launch::async, [&gate] { GateLock::SharedScope second(gate); }).get();
}

TEST(GateLockTest, ExclusiveTakerWaitsForSharedHoldersAndKeepsNewOnesOut) {
  GateLock gate;
  std::mutex order_mutex;
  std::vector<std::string> order;
  auto note = [&](const char *what) {
    std::lock_guard<std::mutex> lock(order_mutex);
    order.push_back(what);
  };

  gate.LockShared();
  auto exclusive = std::make_unique<BlockingThread>([&] {
    gate.LockExclusive();
    note("exclusive in");
    gate.UnlockExclusive();
  });
  ASSERT_TRUE(exclusive->WaitUntilBlocked());
  auto late_shared = std::make_unique<BlockingThread>([&] {
    GateLock::SharedScope scope(gate);
    note("late shared in");
  });
  ASSERT_TRUE(late_shared->WaitUntilBlocked());
  note("first shared out");
  gate.UnlockShared();
  exclusive.reset();
  late_shared.reset();
  const std::vector<std::string> expected = {"first shared out", "exclusive in", "late shared in"};
  EXPECT_EQ(order, expected);
}

TEST(GateLockTest, TheExclusiveHolderMayTakeTheGateAgainOnItsThread) {
  GateLock gate;
  gate.LockExclusive();
  gate.LockExclusive();
  { GateLock::SharedScope scope(gate); }
  gate.UnlockExclusive();
  gate.UnlockExclusive();
  // Free again: another thread takes it exclusively.
  std::async(std::launch::async, [&gate] {
    gate.LockExclusive();
    gate.UnlockExclusive();
  }).get();
}

} // namespace
