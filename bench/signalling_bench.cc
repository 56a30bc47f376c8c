// Speed of the call signalling readers and writers. The JSON benchmarks report "vs_parse": our
// time over that of a bare jsoncpp parse of the same text (the floor any reader of it pays).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/seconds_of.h"
#include "libvoip/voip2/protocol/brel_protocol_writer.h"
#include "libvoip/voip2/protocol/json_text.h"
#include "libvoip/voip2/protocol/native_protocol_writer.h"
#include "libvoip/voip2/protocol/protocol_reader.h"
#include "libvoip/voip2/protocol/signaling_data_reader.h"
#include "libvoip/voip2/protocol/signaling_data_writer.h"

namespace {

// Receives what a writer posts, in place of a network connection. A benchmark gives a writer the
// address of this object, the writer passes its finished message to PostVoipMsg, and the reader
// under test or the bare parse then works on `bytes`. One message is held at a time: the next post
// replaces it.
class LastMessage : public voip2::VoipConnectionInt {
public:
  void PostVoipMsg(const std::string &, const std::string &, const std::string &,
                   voip2::VoipOutgoingMsg, const uint8_t *data, size_t length, bool) override {
    // Copied by length, so zero bytes inside a message survive and the string does not depend on
    // the writer's buffer.
    bytes.assign(reinterpret_cast<const char *>(data), length);
  }
  std::string bytes;
};

// Returns the total for `iterations` parses, not the time of one, so pass the same count as the
// loop it is compared with. The tree is built and destroyed in each pass, and both costs are in
// the result.
double BareParseSeconds(const std::string &text, int64_t iterations) {
  return SecondsOf([&] {
    for (int64_t i = 0; i < iterations; ++i) {
      Json::Value root;
      im::ParseJson(text.data(), text.data() + text.size(), &root);
      benchmark::DoNotOptimize(root);
    }
  });
}

// The one fixed input behind the three benchmarks, so a change here shifts all their figures. The
// eight candidates differ only in their port, 5000 to 5007.
std::string SignalingDataWithCandidates() {
  std::vector<cricket::Candidate> candidates;
  for (int i = 0; i < 8; ++i) {
    candidates.emplace_back("audio_rtp", "udp", talk_base::SocketAddress("192.0.2.1", 5000 + i),
                            0.9f, "usernamefragment", "passwordpassword", "local", "eth0", 1, 0);
  }
  voip2::CodecSettings codecs;
  codecs.audio = {"opus", "isac", "pcma", "pcmu"};
  codecs.video = {"h264", "vp8"};
  codecs.width = 1280;
  codecs.height = 720;
  codecs.fps = 30;
  codecs.cmpl = -8;
  voip2::SignalingDataWriter writer;
  writer.WriteCandidate(candidates);
  writer.WriteCodecs(codecs);
  writer.WriteUserAgent("3.0", "ua", 15);
  writer.WriteZrtpHash(std::string(64, 'a'));
  return writer.ToString();
}

void BM_NativeInviteRead(benchmark::State &state) {
  LastMessage sink;
  im::SessionGuid session;
  session.Generate();
  voip2::NativeProtocolWriter(&sink, "me")
      .WriteInvite("1234567", session, SignalingDataWithCandidates(), {}, true);
  // A reference, not a copy: it stays good because nothing posts to the sink after this one
  // invite, which is written before timing starts.
  const std::string &text = sink.bytes;
  const double ours = SecondsOf([&] {
    for (auto _ : state) {
      std::vector<voip2::ProtocolReaderResult> results;
      voip2::ProtocolReader::Read(voip2::kAccountNative, voip2::kIncomingNative,
                                  reinterpret_cast<const uint8_t *>(text.data()), text.size(), "",
                                  &results, nullptr);
      benchmark::DoNotOptimize(results);
    }
  });
  // Both times are totals over the same count, so the count cancels out: 3 s against 2 s gives
  // 1.5. The count is read after the loop, when it is final.
  state.counters["vs_parse"] = ours / BareParseSeconds(text, state.iterations());
}
BENCHMARK(BM_NativeInviteRead);

void BM_SignalingDataCandidatesRead(benchmark::State &state) {
  const std::string text = SignalingDataWithCandidates();
  const double ours = SecondsOf([&] {
    for (auto _ : state) {
      // The reader and both outputs are made anew in each pass, so construction is timed too and
      // no candidates pile up from earlier passes.
      voip2::SignalingDataReader reader(text);
      std::vector<cricket::Candidate> candidates;
      voip2::CodecSettings codecs;
      reader.ReadCandidate(&candidates);
      reader.ReadCodecs(&codecs);
      benchmark::DoNotOptimize(candidates);
    }
  });
  state.counters["vs_parse"] = ours / BareParseSeconds(text, state.iterations());
}
BENCHMARK(BM_SignalingDataCandidatesRead);

void BM_BrelTransportRoundTrip(benchmark::State &state) {
  // Declared before the writer, which is given its address, so that it is destroyed after it.
  LastMessage sink;
  voip2::BrelProtocolWriter writer(&sink, "me");
  im::SessionGuid session;
  session.Generate();
  const std::string signaling_data = SignalingDataWithCandidates();
  for (auto _ : state) {
    writer.WriteTransportMsg("1234567", session, signaling_data);
    std::vector<voip2::ProtocolReaderResult> results;
    // Reads what the write just above left in the sink, so each pass covers one message in both
    // directions.
    voip2::ProtocolReader::Read(voip2::kAccountBrel, voip2::kIncomingBrelCall,
                                reinterpret_cast<const uint8_t *>(sink.bytes.data()),
                                sink.bytes.size(), "", &results, nullptr);
    benchmark::DoNotOptimize(results);
  }
  // Counts each message once, although it is both written and read, and takes the size of the last
  // one for every pass: 1000 passes of 2000 bytes count as 2,000,000.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sink.bytes.size()));
}
BENCHMARK(BM_BrelTransportRoundTrip);

} // namespace

BENCHMARK_MAIN();
