// Engine marshalling speed: operations posted from a foreign thread onto "voip.w", and the round
// trip of an operation with a result. Each also runs the same number of bare messages through a
// plain talk_base::Thread and reports "vs_bare_thread": the engine's time over that time (the
// cost of copying arguments into a payload, the barrier and the dispatch).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "base/message_handler.h"
#include "base/thread.h"
#include "libvoip/voip2/fake_voip_page.h"
#include "libvoip/voip2/voip2_proxy.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBatch = 256;

class CountingHandler : public talk_base::MessageHandler {
public:
  void OnMessage(talk_base::Message *) override { benchmark::DoNotOptimize(++handled); }
  uint64_t handled = 0;
};

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// The engine's threads run even though it has no components; its operations are carried to
// "voip.w" all the same.
std::unique_ptr<voip2::Voip2Proxy> MakeEngine(voip2::FakeVoipPage *host) {
  auto engine = std::make_unique<voip2::Voip2Proxy>(host, host, nullptr, voip2::EngineComponents());
  engine->Init(false, nullptr);
  return engine;
}

double BarePostSeconds(int64_t batches) {
  talk_base::Thread thread;
  thread.Start();
  CountingHandler handler;
  const Clock::time_point start = Clock::now();
  for (int64_t batch = 0; batch < batches; ++batch) {
    for (int i = 0; i < kBatch; ++i)
      thread.Post(&handler, 1);
    thread.Send(&handler, 2);
  }
  const double seconds = Seconds(Clock::now() - start);
  thread.Stop();
  return seconds;
}

void BM_ProxyPostFromForeignThread(benchmark::State &state) {
  voip2::FakeVoipPage host;
  auto engine = MakeEngine(&host);
  int64_t batches = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i)
      engine->SetAccount("account@example", voip2::kAccountNative);
    engine->GetDeviceCount(voip2::AudioRecording);
    ++batches;
  }
  const double seconds = Seconds(Clock::now() - start);
  state.SetItemsProcessed(batches * kBatch);
  state.counters["vs_bare_thread"] = seconds / BarePostSeconds(batches);
}
BENCHMARK(BM_ProxyPostFromForeignThread)->UseRealTime();

void BM_ProxySendRoundTrip(benchmark::State &state) {
  voip2::FakeVoipPage host;
  auto engine = MakeEngine(&host);
  int64_t rounds = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine->GetDeviceCount(voip2::AudioPlayback));
    ++rounds;
  }
  const double seconds = Seconds(Clock::now() - start);
  talk_base::Thread thread;
  thread.Start();
  CountingHandler handler;
  const Clock::time_point bare_start = Clock::now();
  for (int64_t round = 0; round < rounds; ++round)
    thread.Send(&handler, 1);
  const double bare_seconds = Seconds(Clock::now() - bare_start);
  thread.Stop();
  state.SetItemsProcessed(rounds);
  state.counters["vs_bare_thread"] = seconds / bare_seconds;
}
BENCHMARK(BM_ProxySendRoundTrip)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
