// The worker pool: a full batch at once on the named workers and the caller, batches that wait
// for every job, a held caller's jobs taken by the workers, and the encoder's slices on it: the
// same bytes run after run, and the pictures the decoders give.
#include "video/h264/encoder/sw_h264_thread_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "testing/wait_until.h"
#include "video/h264/decoder/test_streams.h"
#include "video/h264/encoder/encoder_test_support.h"

namespace {

// A job of a batch that records where it ran and holds its thread until `started` reaches the
// batch's size, so that no thread can take two of them.
struct NameJob {
  std::atomic<int32_t> *started;
  int32_t batch_size;
  bool all_started;
  std::string name;
  pthread_t thread;
};

void RecordNameAndHold(void *argument) {
  NameJob *job = static_cast<NameJob *>(argument);
  char name[64] = {};
  pthread_getname_np(pthread_self(), name, sizeof(name));
  job->name = name;
  job->thread = pthread_self();
  job->started->fetch_add(1);
  job->all_started =
      talk_base::WaitUntil([job] { return job->started->load() == job->batch_size; });
}

TEST(SwH264ThreadPool, AFullBatchRunsAtOnceOnTheNamedWorkersAndTheCaller) {
  const int32_t threads = 12;
  SwH264ThreadPool *pool = SwH264ThreadPoolCreate(threads);
  ASSERT_NE(nullptr, pool);
  std::atomic<int32_t> started{0};
  std::vector<NameJob> jobs(threads);
  std::vector<void *> pointers;
  for (NameJob &job : jobs) {
    job.started = &started;
    job.batch_size = threads;
    pointers.push_back(&job);
  }
  SwH264ThreadPoolRun(pool, RecordNameAndHold, pointers.data(), threads);
  std::multiset<std::string> names, expected_names;
  std::set<pthread_t> seen;
  int32_t on_caller = 0;
  for (const NameJob &job : jobs) {
    EXPECT_TRUE(job.all_started);
    seen.insert(job.thread);
    if (pthread_equal(pthread_self(), job.thread))
      ++on_caller;
    else
      names.insert(job.name);
  }
  for (int32_t i = 0; i + 1 < threads; ++i)
    expected_names.insert("#v.h264e.sw." + std::to_string(i < 9 ? i : 9));
  EXPECT_EQ(static_cast<size_t>(threads), seen.size());
  EXPECT_EQ(1, on_caller);
  EXPECT_EQ(expected_names, names);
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

// The first job the calling thread takes (if the workers left it one) holds it until every other
// job is done: the workers must take them all, whichever thread each job was meant for.
struct HoldingBatch {
  pthread_t caller;
  std::atomic<bool> caller_held{false};
  std::atomic<int32_t> done{0};
  int32_t count = 0;
  bool others_done = false;
};

struct HoldingJob {
  HoldingBatch *batch;
  int32_t runs;
};

void HoldTheCallersFirstJob(void *argument) {
  HoldingJob *job = static_cast<HoldingJob *>(argument);
  HoldingBatch *batch = job->batch;
  job->runs += 1;
  if (pthread_equal(pthread_self(), batch->caller) && !batch->caller_held.exchange(true))
    batch->others_done =
        talk_base::WaitUntil([batch] { return batch->done.load() == batch->count - 1; });
  batch->done.fetch_add(1);
}

TEST(SwH264ThreadPool, AHeldCallersShareGoesToTheWorkers) {
  for (int32_t threads = 2; threads <= 4; ++threads) {
    SwH264ThreadPool *pool = SwH264ThreadPoolCreate(threads);
    ASSERT_NE(nullptr, pool);
    HoldingBatch batch;
    batch.caller = pthread_self();
    batch.count = 3 * threads;
    std::vector<HoldingJob> jobs(static_cast<size_t>(batch.count), HoldingJob{&batch, 0});
    std::vector<void *> pointers;
    for (HoldingJob &job : jobs)
      pointers.push_back(&job);
    SwH264ThreadPoolRun(pool, HoldTheCallersFirstJob, pointers.data(), batch.count);
    // A caller that came too late for any job holds nothing.
    EXPECT_TRUE(batch.others_done || !batch.caller_held.load()) << threads << " threads";
    for (const HoldingJob &job : jobs)
      EXPECT_EQ(1, job.runs) << threads << " threads";
    SwH264ThreadPoolDestroy(pool, threads);
  }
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
