/*
 * Hands batches of jobs to threads that stay blocked between batches. SwH264ThreadPoolRun keeps
 * one Batch on its stack, points the workers it needs at it and joins in itself; an atomic counter
 * deals out the jobs, and the done events hold the caller until no woken worker can still touch
 * the batch.
 */
#include "video/h264/encoder/sw_h264_thread_pool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "base/event_wrapper.h"
#include "base/thread_wrapper.h"

namespace {

// One Run's jobs, on the caller's stack until every thread it woke is done.
struct Batch {
  SwH264JobFunction function;
  void **jobs;
  int32_t count;
  std::atomic<int32_t> next;
};

// Takes the next job not yet started until none is left: a thread that wakes late or is held up
// leaves its share to the others instead of keeping the picture waiting.
void RunJobs(Batch *batch) {
  // Each thread overshoots once: 5 jobs on 3 threads leave next at 8, and indexes 5 to 7 run
  // nothing.
  for (int32_t i = batch->next.fetch_add(1); i < batch->count; i = batch->next.fetch_add(1))
    batch->function(batch->jobs[i]);
}

struct Worker {
  webrtc::EventWrapper *start;
  webrtc::EventWrapper *done;
  Batch *batch;
  webrtc::ThreadWrapper *thread;
  int32_t stop;
};

bool WorkerMain(void *object) {
  Worker *worker = static_cast<Worker *>(object);
  const webrtc::EventTypeWrapper woken = worker->start->Wait(webrtc::kEventInfinite);
  // Release sets stop before signalling start, so a worker woken to end returns without reading
  // batch, which may point at a finished Run's stack.
  if (worker->stop)
    return false;
  if (woken == webrtc::kEventSignaled) {
    RunJobs(worker->batch);
    worker->done->Set();
  }
  return true;
}

void Release(Worker *worker) {
  if (worker->thread) {
    worker->stop = 1;
    worker->start->Set();
    worker->thread->Stop();
    delete worker->thread;
  }
  delete worker->start;
  delete worker->done;
}

} // namespace

struct SwH264ThreadPool {
  int32_t count;
  Worker workers[1]; // `count` entries
};

SwH264ThreadPool *SwH264ThreadPoolCreate(int32_t threads) {
  if (threads < 2)
    return nullptr;
  const int32_t workers = threads - 1;
  // The struct already holds one Worker: 4 threads need 3 workers, so 2 are added. Zeroed memory
  // lets Release take a worker that is only partly made.
  const size_t size = sizeof(SwH264ThreadPool) + sizeof(Worker) * static_cast<size_t>(workers - 1);
  SwH264ThreadPool *pool = static_cast<SwH264ThreadPool *>(calloc(1, size));
  if (!pool)
    return nullptr;
  pool->count = workers;
  for (int32_t i = 0; i < workers; ++i) {
    Worker &worker = pool->workers[i];
    worker.start = webrtc::EventWrapper::Create();
    worker.done = webrtc::EventWrapper::Create();
    char name[] = "v.h264e.sw.0";
    name[sizeof(name) - 2] = static_cast<char>('0' + (i < 9 ? i : 9));
    if (worker.start && worker.done)
      worker.thread = webrtc::CreateNamedThreadWrapper(WorkerMain, &worker, name);
    unsigned int id = 0;
    if (!worker.thread || !worker.thread->Start(id)) {
      delete worker.thread;
      worker.thread = nullptr;
      // Worker i is included: its thread is null by now, so Release only deletes its events.
      for (int32_t j = 0; j <= i; ++j)
        Release(&pool->workers[j]);
      free(pool);
      return nullptr;
    }
  }
  return pool;
}

void SwH264ThreadPoolRun(void *opaque, SwH264JobFunction function, void **jobs, int32_t count) {
  SwH264ThreadPool *pool = static_cast<SwH264ThreadPool *>(opaque);
  Batch batch{function, jobs, count, {0}};
  // 5 jobs on 2 workers wake both; 1 job or none wakes nobody.
  const int32_t woken = std::clamp(count - 1, 0, pool->count);
  for (int32_t i = 0; i < woken; ++i) {
    Worker &worker = pool->workers[i];
    worker.batch = &batch;
    worker.start->Set();
  }
  RunJobs(&batch);
  // Needed even when no job is left: a late worker still reads batch, and an unconsumed done would
  // end a later Run's wait early.
  for (int32_t i = 0; i < woken; ++i)
    pool->workers[i].done->Wait(webrtc::kEventInfinite);
}

void SwH264ThreadPoolDestroy(SwH264ThreadPool *pool, int32_t threads) {
  if (!pool)
    return;
  for (int32_t i = 0; i < threads - 1 && i < pool->count; ++i)
    Release(&pool->workers[i]);
  free(pool);
}
