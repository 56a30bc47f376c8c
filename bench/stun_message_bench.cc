// STUN messages written and read per second: a connectivity-check request (marker, USERNAME,
// MESSAGE-INTEGRITY) written with its integrity, and the same bytes read back. Each reports
// "rate_vs_copy": its message rate over the rate of merely copying those bytes into a buffer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "base/byte_buffer.h"
#include "transport/stun_message.h"

namespace {

using Clock = std::chrono::steady_clock;

// Builds the request and writes it with its integrity.
void WriteRequest(talk_base::ByteBuffer *buffer) {
  cricket::StunMessage message;
  message.SetType(cricket::STUN_BINDING_REQUEST);
  message.SetTransactionId("abcdefghijkl");
  message.AddAttribute(std::make_unique<cricket::StunUInt32Attribute>(
      cricket::STUN_ATTR_SYSTEM_MARKER, cricket::kStunSystemMarker));
  message.AddAttribute(std::make_unique<cricket::StunByteStringAttribute>(
      cricket::STUN_ATTR_USERNAME, std::string(32, 'u')));
  message.AddMessageIntegrity(std::string(16, 'p'));
  message.Write(buffer);
}

std::string RequestBytes() {
  talk_base::ByteBuffer buffer;
  WriteRequest(&buffer);
  return std::string(buffer.Data(), buffer.Length());
}

// Seconds per copy of `bytes` into a fresh buffer.
double CopySeconds(const std::string &bytes) {
  constexpr int kRounds = 100000;
  const auto start = Clock::now();
  for (int i = 0; i < kRounds; ++i) {
    talk_base::ByteBuffer buffer(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(buffer.Data());
  }
  return std::chrono::duration<double>(Clock::now() - start).count() / kRounds;
}

void BM_StunWriteWithIntegrity(benchmark::State &state) {
  const double copy = CopySeconds(RequestBytes());
  for (auto _ : state) {
    talk_base::ByteBuffer buffer;
    WriteRequest(&buffer);
    benchmark::DoNotOptimize(buffer.Data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["rate_vs_copy"] = benchmark::Counter(
      copy * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StunWriteWithIntegrity);

void BM_StunRead(benchmark::State &state) {
  const std::string bytes = RequestBytes();
  const double copy = CopySeconds(bytes);
  for (auto _ : state) {
    talk_base::ByteBuffer buffer(bytes.data(), bytes.size());
    cricket::StunMessage message;
    benchmark::DoNotOptimize(message.Read(&buffer));
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["rate_vs_copy"] = benchmark::Counter(
      copy * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StunRead);

} // namespace

BENCHMARK_MAIN();
