// Message passing speed: posts dispatched on one thread, and the round trip of a cross-thread
// send. Each benchmark also runs the same work through a plain std::mutex and
// std::condition_variable queue and reports "vs_mutex_cv": our time over that time (below 1
// is faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "base/message_handler.h"
#include "base/message_queue.h"
#include "base/thread.h"

namespace {

using Clock = std::chrono::steady_clock;
using talk_base::Message;

constexpr int kBatch = 256;

class CountingHandler : public talk_base::MessageHandler {
public:
  void OnMessage(Message *) override { benchmark::DoNotOptimize(++handled); }
  uint64_t handled = 0;
};

// The reference: a deque of messages under one mutex with one condition variable.
class PlainQueue {
public:
  void Post(const Message &message) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      messages_.push_back(message);
    }
    ready_.notify_one();
  }
  Message Get() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return !messages_.empty(); });
    Message message = messages_.front();
    messages_.pop_front();
    return message;
  }

private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Message> messages_;
};

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

double PlainPostDispatchSeconds(int64_t batches, CountingHandler *handler) {
  PlainQueue queue;
  const Clock::time_point start = Clock::now();
  for (int64_t batch = 0; batch < batches; ++batch) {
    for (int i = 0; i < kBatch; ++i)
      queue.Post(Message{handler, 1, nullptr, 0});
    for (int i = 0; i < kBatch; ++i) {
      Message message = queue.Get();
      message.phandler->OnMessage(&message);
    }
  }
  return Seconds(Clock::now() - start);
}

void BM_PostDispatchOneThread(benchmark::State &state) {
  talk_base::MessageQueue queue;
  CountingHandler handler;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i)
      queue.Post(&handler, 1);
    Message message;
    for (int i = 0; i < kBatch; ++i) {
      queue.Get(&message, 0);
      queue.Dispatch(&message);
    }
  }
  const double ours = Seconds(Clock::now() - start);
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["vs_mutex_cv"] = ours / PlainPostDispatchSeconds(state.iterations(), &handler);
}
BENCHMARK(BM_PostDispatchOneThread);

// The reference round trip: the caller hands one request to a waiting thread and waits until
// that thread has run it.
double PlainRoundTripSeconds(int64_t round_trips, CountingHandler *handler) {
  std::mutex mutex;
  std::condition_variable changed;
  int64_t requested = 0;
  int64_t answered = 0;
  std::thread target([&] {
    std::unique_lock<std::mutex> lock(mutex);
    while (answered < round_trips) {
      changed.wait(lock, [&] { return requested > answered; });
      Message message{handler, 1, nullptr, 0};
      handler->OnMessage(&message);
      ++answered;
      changed.notify_all();
    }
  });
  const Clock::time_point start = Clock::now();
  {
    std::unique_lock<std::mutex> lock(mutex);
    for (int64_t trip = 0; trip < round_trips; ++trip) {
      ++requested;
      changed.notify_all();
      changed.wait(lock, [&] { return answered == requested; });
    }
  }
  const double seconds = Seconds(Clock::now() - start);
  target.join();
  return seconds;
}

void BM_CrossThreadSend(benchmark::State &state) {
  // The caller is a Thread of its own, as on the engine's threads.
  talk_base::AutoThread caller;
  talk_base::Thread target;
  target.Start();
  CountingHandler handler;
  const Clock::time_point start = Clock::now();
  for (auto _ : state)
    target.Send(&handler, 1);
  const double ours = Seconds(Clock::now() - start);
  target.Stop();
  state.SetItemsProcessed(state.iterations());
  state.counters["vs_mutex_cv"] = ours / PlainRoundTripSeconds(state.iterations(), &handler);
}
BENCHMARK(BM_CrossThreadSend)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
