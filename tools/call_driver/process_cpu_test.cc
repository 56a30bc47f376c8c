// The CPU time by thread name of a running process: a thread of this test that burns a known
// amount shows under its name.
#include "tools/call_driver/process_cpu.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <thread>

namespace call_driver {
namespace {

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

TEST(ProcessCpuTest, AThreadsWorkShowsUnderItsName) {
  // Read from the thread itself: a thread that ended is gone from /proc.
  std::thread burner([] {
    pthread_setname_np(pthread_self(), "burner");
    volatile unsigned sink = 0;
    while (ThreadCpuSeconds() < 0.2)
      sink = sink + 1;
    const ProcessCpu cpu = ReadProcessCpu(getpid());
    ASSERT_EQ(1u, cpu.threads_s.count("burner"));
    EXPECT_GE(cpu.threads_s.at("burner"), 0.15);
    EXPECT_GE(cpu.Total(), cpu.threads_s.at("burner"));
    EXPECT_GT(cpu.lifetime_s, 0);
  });
  burner.join();
  EXPECT_TRUE(ReadProcessCpu(-1).threads_s.empty());
}

} // namespace
} // namespace call_driver
