#include "base/platform_thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

namespace talk_base {
namespace {

int NiceOf(pid_t thread_id) { return getpriority(PRIO_PROCESS, static_cast<id_t>(thread_id)); }

// Runs `body` on a fresh thread, so that priorities and names set there die with it.
template <class Body> void OnFreshThread(Body body) { std::thread(body).join(); }

TEST(PlatformThreadTest, SystemGetsTheNameCutTo15BytesTheThreadKeepsItAll) {
  struct Case {
    std::string name;
    std::string system_name;
  };
  const Case cases[] = {
      {"#voip.w", "#voip.w"},
      {"#v.h264e.sw.123", "#v.h264e.sw.123"},
      {"#unnamed 0x7ffd1234abcd", "#unnamed 0x7ffd"},
      // "é" is two bytes at positions 14 and 15: it is left out whole.
      {"#abcdefghijklm\xC3\xA9z", "#abcdefghijklm"},
  };
  for (const Case &c : cases) {
    OnFreshThread([&] {
      SetCurrentThreadName(c.name);
      char system_name[64] = {};
      pthread_getname_np(pthread_self(), system_name, sizeof(system_name));
      EXPECT_EQ(system_name, c.system_name) << c.name;
      EXPECT_EQ(CurrentThreadName(), c.name) << c.name;
    });
  }
  EXPECT_EQ(CurrentThreadName(), "") << "other threads keep their own name";
}

TEST(PlatformThreadTest, HigherPrioritiesGetLowerNiceValues) {
  const int process_nice = NiceOf(getpid());
  int previous_nice = 20;
  for (int priority = kThreadPriorityIdle; priority <= kThreadPriorityTimeCritical; ++priority) {
    OnFreshThread([&] {
      ASSERT_TRUE(ApplyThreadPriority(CurrentThreadId(), priority)) << "priority " << priority;
      const int nice = NiceOf(CurrentThreadId());
      if (priority == kThreadPriorityIdle) {
        EXPECT_EQ(nice, 19);
      }
      if (priority == kThreadPriorityNormal) {
        EXPECT_EQ(nice, process_nice);
      }
      EXPECT_LE(nice, previous_nice) << "priority " << priority;
      previous_nice = nice;
    });
  }
}

TEST(PlatformThreadTest, UnprivilegedProcessGetsTheNearestPriority) {
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Give up the right to raise priorities: no nice headroom, and no root.
    const rlimit no_headroom = {0, 0};
    setrlimit(RLIMIT_NICE, &no_headroom);
    if (geteuid() == 0 && setuid(65534) != 0)
      _exit(10);
    const pid_t self = CurrentThreadId();
    const int start_nice = NiceOf(self);
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(self), start_nice - 1) == 0)
      _exit(2); // still privileged: nothing to test
    if (!ApplyThreadPriority(self, kThreadPriorityHighest) || NiceOf(self) != start_nice)
      _exit(11);
    if (!ApplyThreadPriority(self, kThreadPriorityIdle) || NiceOf(self) != 19)
      _exit(12);
    if (!ApplyThreadPriority(self, kThreadPriorityNormal) || NiceOf(self) != 19)
      _exit(13);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2)
    GTEST_SKIP() << "this process may raise priorities even without root";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setuid, 11 raise, 12 idle, 13 back to normal";
}

} // namespace
} // namespace talk_base
