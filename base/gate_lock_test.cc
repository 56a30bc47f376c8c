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

#include "testing/sleeping_thread.h"

namespace {

using talk_base::IdentifiedThread;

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
  auto exclusive = std::make_unique<IdentifiedThread>([&] {
    gate.LockExclusive();
    note("exclusive in");
    gate.UnlockExclusive();
  });
  ASSERT_TRUE(exclusive->WaitUntilBlocked());
  auto late_shared = std::make_unique<IdentifiedThread>([&] {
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
