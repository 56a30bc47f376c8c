// The worker pool: thread names, the caller's own job, batches that wait for every job, jobs
// beyond the workers, and the encoder's slices on it: the same bytes run after run, and the
// pictures the decoders give.
#include "video/h264/encoder/sw_h264_thread_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "video/h264/decoder/test_streams.h"
#include "video/h264/encoder/encoder_test_support.h"

namespace {

struct NameJob {
  std::string name;
  pthread_t thread;
};

void RecordName(void *argument) {
  NameJob *job = static_cast<NameJob *>(argument);
  char name[64] = {};
  pthread_getname_np(pthread_self(), name, sizeof(name));
  job->name = name;
  job->thread = pthread_self();
}

TEST(SwH264ThreadPool, WorkersAreNamedAndTheCallerRunsTheLastJob) {
  const int32_t threads = 12;
  SwH264ThreadPool *pool = SwH264ThreadPoolCreate(threads);
  ASSERT_NE(nullptr, pool);
  std::vector<NameJob> jobs(threads);
  std::vector<void *> pointers;
  for (NameJob &job : jobs)
    pointers.push_back(&job);
  SwH264ThreadPoolRun(pool, RecordName, pointers.data(), threads);
  std::set<pthread_t> threads_seen;
  for (int32_t i = 0; i + 1 < threads; ++i) {
    const std::string expected = "#v.h264e.sw." + std::to_string(i < 9 ? i : 9);
    EXPECT_EQ(expected, jobs[i].name) << "worker " << i;
    EXPECT_FALSE(pthread_equal(pthread_self(), jobs[i].thread)) << "worker " << i;
    threads_seen.insert(jobs[i].thread);
  }
  EXPECT_TRUE(pthread_equal(pthread_self(), jobs[threads - 1].thread));
  threads_seen.insert(jobs[threads - 1].thread);
  EXPECT_EQ(static_cast<size_t>(threads), threads_seen.size());
  SwH264ThreadPoolDestroy(pool, threads);
  // One thread is the caller alone: no pool.
  EXPECT_EQ(nullptr, SwH264ThreadPoolCreate(1));
}

void CountUp(void *argument) { static_cast<std::atomic<int> *>(argument)->fetch_add(1); }

TEST(SwH264ThreadPool, BatchesCompleteAndExtraJobsRunOnTheCaller) {
  SwH264ThreadPool *pool = SwH264ThreadPoolCreate(3);
  ASSERT_NE(nullptr, pool);
  std::atomic<int> counters[5];
  for (auto &c : counters)
    c = 0;
  void *pointers[5] = {&counters[0], &counters[1], &counters[2], &counters[3], &counters[4]};
  for (int batch = 0; batch < 200; ++batch)
    SwH264ThreadPoolRun(pool, CountUp, pointers, 5);
  for (auto &c : counters)
    EXPECT_EQ(200, c.load());
  // Batches smaller than the pool, down to none.
  for (int32_t count = 0; count <= 2; ++count)
    SwH264ThreadPoolRun(pool, CountUp, pointers, count);
  EXPECT_EQ(202, counters[0].load());
  EXPECT_EQ(201, counters[1].load());
  EXPECT_EQ(200, counters[2].load());
  SwH264ThreadPoolDestroy(pool, 3);
  // An idle pool ends without running anything.
  SwH264ThreadPoolDestroy(SwH264ThreadPoolCreate(4), 4);
}

TEST(SwH264ThreadPool, SlicesGiveTheSameBytesAndDecodeExactly) {
  const int width = 176, height = 144, frames = 5;
  const std::vector<uint8_t> video = MakeSourceVideo(width, height, frames);
  for (int32_t threads = 2; threads <= 4; ++threads) {
    SwH264ThreadPool *pool = SwH264ThreadPoolCreate(threads);
    ASSERT_NE(nullptr, pool);
    std::vector<uint8_t> first_stream;
    for (int run = 0; run < 3; ++run) {
      SwH264EncoderConfig config = {};
      config.width = width;
      config.height = height;
      config.layer_count = 1;
      config.thread_count = threads;
      config.pool = pool;
      config.run_jobs = SwH264ThreadPoolRun;
      config.buffer_bytes = 8000;
      config.mb_rate_control = run == 2 ? 1 : 0;
      TestEncoder encoder(config);
      ASSERT_TRUE(encoder.ok());
      SwH264FrameParams params = {};
      params.speed = 3;
      params.target_bytes = 1500;
      for (int i = 0; i < frames; ++i)
        ASSERT_EQ(0, encoder.Encode(video, i, params));
      if (run == 0) {
        first_stream = encoder.stream();
      } else if (run == 1) {
        EXPECT_EQ(first_stream, encoder.stream()) << threads << " slices";
      }
      std::string messages;
      EXPECT_TRUE(DecodeWithFfmpeg(encoder.stream(), &messages) == encoder.reconstruction())
          << threads << " slices, run " << run;
      EXPECT_EQ("", messages);
      EXPECT_TRUE(DecodeWithOurs(encoder.stream()).frames == encoder.reconstruction())
          << threads << " slices, run " << run;
    }
    SwH264ThreadPoolDestroy(pool, threads);
  }
}

} // namespace
