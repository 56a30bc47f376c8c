// What a reporter pays on its own thread for a posted statistics report: AddAudioStats and a
// connection report into a running sink, each against posting an empty message on the same
// "callstat" queue in the same run ("vs_empty_post", target at most 2).
#include <benchmark/benchmark.h>

#include <chrono>

#include "base/message_handler.h"
#include "base/thread.h"
#include "libvoip/src/call_stat/call_stat_impl.h"
#include "testing/posted_barrier.h"
#include "testing/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;
using voip::call_stat::CallStatImpl;

constexpr int kBatch = 256;

class NullHandler : public talk_base::MessageHandler {
public:
  void OnMessage(talk_base::Message *) override {}
};

class RunningSink {
public:
  RunningSink() : thread_(talk_base::CreateNamedThread("callstat")) {
    thread_->Start();
    sink_ = new CallStatImpl(thread_.get(), voip::call_stat::CallStatSettings());
    sink_->EnablePublisher(true, "bench", folder_.path(), "");
    call_ = sink_->CreateOutgoingCall("bench-peer");
  }
  ~RunningSink() {
    struct Stop : talk_base::MessageHandler {
      explicit Stop(CallStatImpl *sink) : sink(sink) {}
      void OnMessage(talk_base::Message *) override {
        sink->Shutdown();
        delete sink;
      }
      CallStatImpl *sink;
    } stop(sink_);
    thread_->Send(&stop);
    thread_->Stop();
  }
  // Waits until the thread ran everything posted so far.
  void Drain() { talk_base::RunBehindPosts(thread_.get()); }

  talk_base::Thread *thread() { return thread_.get(); }
  CallStatImpl *sink() { return sink_; }
  int call() const { return call_; }

private:
  talk_base::TempFolder folder_;
  std::unique_ptr<talk_base::Thread> thread_;
  CallStatImpl *sink_;
  int call_;
};

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// Posting time of one batch only: the queue is drained outside the measured stretch.
template <class Post> double PostSeconds(RunningSink &sink, Post post) {
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kBatch; ++i)
    post();
  const double seconds = Seconds(Clock::now() - start);
  sink.Drain();
  return seconds;
}

// The reference batches alternate with ours, so a change of the machine's load meets both.
template <class Report> void Measure(benchmark::State &state, Report report) {
  RunningSink sink;
  NullHandler empty;
  int64_t batches = 0;
  double ours = 0;
  double reference = 0;
  for (auto _ : state) {
    ours += PostSeconds(sink, [&] { report(sink); });
    state.PauseTiming();
    reference += PostSeconds(sink, [&] { sink.thread()->Post(&empty, 1); });
    state.ResumeTiming();
    ++batches;
  }
  state.SetItemsProcessed(batches * kBatch);
  state.counters["vs_empty_post"] = ours / reference;
}

void BM_AddAudioStats(benchmark::State &state) {
  webrtc::JitterAndLostStatistics packets;
  packets.mean_spread_ms = 12;
  packets.lost_packets = 3;
  webrtc::LevelStatistics levels;
  levels.playout_peak = 9000;
  webrtc::BwEstimatorStatisticReport estimator;
  estimator.mean_estimate = 800;
  webrtc::AudioConcealmeantStatistics concealment;
  concealment.normal_ms = 60000;
  Measure(state, [&](RunningSink &sink) {
    sink.sink()->AddAudioStats(sink.call(), packets, levels, estimator, concealment);
  });
}
BENCHMARK(BM_AddAudioStats)->UseRealTime();

void BM_ConnectionReport(benchmark::State &state) {
  cricket::Candidate local, remote;
  local.set_type("local");
  remote.set_type("stun");
  Measure(state, [&](RunningSink &sink) {
    sink.sink()->ReportConnection(sink.call(), voip::kConnectionStateUdp, local,
                                  voip::kConnectionStateUdp, remote);
  });
}
BENCHMARK(BM_ConnectionReport)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
