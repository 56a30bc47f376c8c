// Speed of the media layers' system wrappers. Each benchmark also runs the same work through the
// standard library's primitive and reports "vs_std": our time over that time (below 1 is
// faster).
#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "base/critical_section_wrapper.h"
#include "base/event_wrapper.h"
#include "base/rw_lock_wrapper.h"
#include "base/tick_time.h"
#include "bench/seconds_of.h"

namespace {

// One thread takes and releases the lock, so this is the cost without contention. The wrapper's
// loop runs first because its iteration count sets the length of the std::mutex loop, and the two
// totals can then be divided directly: 1 s against 2 s gives 0.5.
void BM_CriticalSectionEnterLeave(benchmark::State &state) {
  std::unique_ptr<webrtc::CriticalSectionWrapper> lock(
      webrtc::CriticalSectionWrapper::CreateCriticalSection());
  int64_t counter = 0;
  const double ours = SecondsOf([&] {
    for (auto _ : state) {
      // The guard lives for one pass, so each pass is one enter and one leave.
      webrtc::CriticalSectionScoped guard(lock.get());
      benchmark::DoNotOptimize(++counter);
    }
  });
  std::mutex mutex;
  const double reference = SecondsOf([&] {
    for (int64_t i = 0; i < state.iterations(); ++i) {
      std::lock_guard<std::mutex> guard(mutex);
      benchmark::DoNotOptimize(++counter);
    }
  });
  state.counters["vs_std"] = ours / reference;
}
BENCHMARK(BM_CriticalSectionEnterLeave);

// Only readers take either lock, and from a single thread, so neither waiting nor a writer's cost
// shows in the figure.
void BM_RWLockShared(benchmark::State &state) {
  std::unique_ptr<webrtc::RWLockWrapper> lock(webrtc::RWLockWrapper::CreateRWLock());
  int64_t value = 0;
  const double ours = SecondsOf([&] {
    for (auto _ : state) {
      webrtc::ReadLockScoped guard(*lock);
      benchmark::DoNotOptimize(value);
    }
  });
  std::shared_mutex mutex;
  const double reference = SecondsOf([&] {
    for (int64_t i = 0; i < state.iterations(); ++i) {
      std::shared_lock<std::shared_mutex> guard(mutex);
      benchmark::DoNotOptimize(value);
    }
  });
  state.counters["vs_std"] = ours / reference;
}
BENCHMARK(BM_RWLockShared);

// The reference round trip: a turn flag under one mutex with one condition variable.
double PlainPingPongSeconds(int64_t rounds) {
  std::mutex mutex;
  std::condition_variable changed;
  bool partners_turn = false;
  std::thread partner([&] {
    // The mutex is held except inside wait(), which is where the other thread gets its turn.
    std::unique_lock<std::mutex> lock(mutex);
    for (int64_t round = 0; round < rounds; ++round) {
      // The predicate covers a notification sent before this thread began to wait: the flag is
      // already true and wait() returns at once. It also absorbs spurious wake-ups.
      changed.wait(lock, [&] { return partners_turn; });
      partners_turn = false;
      changed.notify_one();
    }
  });
  // Creating and joining the thread stay outside the timing. Both loops run exactly `rounds`
  // times, so the partner ends without a stop flag.
  const double seconds = SecondsOf([&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (int64_t round = 0; round < rounds; ++round) {
      partners_turn = true;
      changed.notify_one();
      changed.wait(lock, [&] { return !partners_turn; });
    }
  });
  partner.join();
  return seconds;
}

// One thread wakes another and waits to be woken back, through two events.
void BM_EventPingPong(benchmark::State &state) {
  std::unique_ptr<webrtc::EventWrapper> ping(webrtc::EventWrapper::Create());
  std::unique_ptr<webrtc::EventWrapper> pong(webrtc::EventWrapper::Create());
  std::atomic<bool> done{false};
  std::thread partner([&] {
    // `done` is looked at after each wake-up, so the last ping ends the thread instead of being
    // answered.
    while (ping->Wait(webrtc::kEventInfinite) == webrtc::kEventSignaled && !done) {
      pong->Set();
    }
  });
  const double ours = SecondsOf([&] {
    for (auto _ : state) {
      ping->Set();
      // Waiting for the answer before the next ping keeps the two threads in strict turns, with
      // one signal under way at a time.
      pong->Wait(webrtc::kEventInfinite);
    }
  });
  // Must be set before the last ping. In the other order the partner could wake, still see false,
  // answer and wait again for good, and join() would hang.
  done = true;
  ping->Set();
  partner.join();
  state.SetItemsProcessed(state.iterations());
  // Runs after the join, so the first partner thread does not compete with the reference.
  state.counters["vs_std"] = ours / PlainPingPongSeconds(state.iterations());
}
// Real time, because this thread spends much of a round trip asleep and its CPU time would leave
// that out.
BENCHMARK(BM_EventPingPong)->UseRealTime();

void BM_TickTimeNow(benchmark::State &state) {
  const double ours = SecondsOf([&] {
    for (auto _ : state) {
      benchmark::DoNotOptimize(webrtc::TickTime::MillisecondTimestamp());
    }
  });
  // The reference keeps the raw timespec, so turning the time into milliseconds is a cost on our
  // side only.
  const double reference = SecondsOf([&] {
    for (int64_t i = 0; i < state.iterations(); ++i) {
      timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      benchmark::DoNotOptimize(now);
    }
  });
  state.counters["vs_std"] = ours / reference;
}
BENCHMARK(BM_TickTimeNow);

} // namespace

BENCHMARK_MAIN();
