// The threads and sockets of a running process: this test's own, while it holds one more of
// each; and which threads they are.
#include "tools/call_driver/process_census.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <future>
#include <set>
#include <thread>

namespace call_driver {
namespace {

TEST(ProcessCensusTest, CountsTheThreadsAndSocketsHeld) {
  const ProcessCensus before = ReadProcessCensus(getpid());
  ASSERT_GE(before.threads, 1);
  ASSERT_GE(before.sockets, 0);
  std::promise<void> release;
  // Blocks on the future until release is set, so the thread still exists when the second census
  // is taken.
  std::thread held([done = release.get_future()]() mutable { done.wait(); });
  int pair[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
  const int file = dup(STDERR_FILENO); // a descriptor that is no socket
  const ProcessCensus holding = ReadProcessCensus(getpid());
  EXPECT_EQ(before.threads + 1, holding.threads);
  // A socket pair opens two descriptors, hence 2; the duplicated stderr must not raise the count.
  EXPECT_EQ(before.sockets + 2, holding.sockets);
  close(pair[0]);
  close(pair[1]);
  close(file);
  EXPECT_EQ(before.sockets, ReadProcessCensus(getpid()).sockets);
  // Has to come before the join, which would otherwise wait forever on the blocked thread.
  release.set_value();
  held.join();
  // No /proc folder is named "-1", so opening it fails and the counts stay at -1.
  EXPECT_EQ(-1, ReadProcessCensus(-1).threads);
}

TEST(ProcessCensusTest, ThreadIdsAreTheThreadsRunning) {
  const std::set<pid_t> before = ReadThreadIds(getpid());
  EXPECT_EQ(1u, before.count(static_cast<pid_t>(syscall(SYS_gettid))));
  std::promise<pid_t> started;
  std::promise<void> release;
  std::thread held([&started, done = release.get_future()]() mutable {
    started.set_value(static_cast<pid_t>(syscall(SYS_gettid)));
    done.wait();
  });
  // Waiting for the id proves the thread is running before the ids are read.
  const pid_t id = started.get_future().get();
  const std::set<pid_t> holding = ReadThreadIds(getpid());
  // Size and membership together show that exactly this thread was added.
  EXPECT_EQ(before.size() + 1, holding.size());
  EXPECT_EQ(1u, holding.count(id));
  release.set_value();
  held.join();
  EXPECT_TRUE(ReadThreadIds(-1).empty());
}

} // namespace
} // namespace call_driver
