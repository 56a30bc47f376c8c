/*
 * Runs the jitter buffer on a scripted clock and checks what comes out against a signal that can
 * be computed for any sample index. NetEqRun files packets at its current time, pulls 10 ms at a
 * time and collects the samples, and the tests compare these, or the buffer's statistics, with
 * what was sent. The packet builders put that signal into L16, RED, G.722, Opus and iLBC payloads,
 * with consecutive packets continuing the waveform. A codec named in the run's behaviour map gets
 * a scripted decoder that can be told to fail, and a log shared with the wrapper maker tells how
 * the decoders were used. The last tests check the iLBC length rule and the RED splitter.
 */
#include "audio/coding/webrtc_neteq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/codecs/g722.h"
#include "audio/codecs/ilbc/ilbc_interface.h"
#include "audio/codecs/opus_interface.h"
#include "audio/codecs/pcm16b.h"
#include "audio/coding/red_payload.h"
#include "audio/coding/webrtc_neteq_test_support.h"

namespace webrtc {
namespace {

constexpr int kL16PayloadType = 105; // L16 at 8000 Hz
constexpr int kG722PayloadType = 9;
constexpr int kOpusUwbPayloadType = 69;
constexpr int kCnPayloadType = 13;
constexpr int kOpusPayloadType = 121;
constexpr int kIlbcPayloadType = 102;
constexpr uint32_t kSsrc = 0xABCD;
constexpr double kPi = 3.14159265358979323846;

// Both tones are multiples of 10 Hz, so the signal repeats every 800 samples (100 ms). The peak
// stays under 8000, well inside int16_t.
int16_t TestSignal(int n) {
  return static_cast<int16_t>(std::lround(6000 * std::sin(2 * kPi * 300 * n / 8000.0) +
                                          2000 * std::sin(2 * kPi * 770 * n / 8000.0)));
}

struct Packet {
  WebRtcRTPHeader header;
  std::vector<uint8_t> payload;
};

// 20 ms L16 packets of the test signal, starting near the wraps of every counter.
Packet L16Packet(int index, uint16_t first_sequence = 65530,
                 uint32_t first_timestamp = 0xFFFFFE00u) {
  int16_t samples[160];
  // The sample index runs on from packet to packet, so correctly joined output equals
  // TestSignal(0), TestSignal(1) and so on.
  for (int n = 0; n < 160; ++n)
    samples[n] = TestSignal(index * 160 + n);
  Packet packet;
  packet.header.payload_type = kL16PayloadType;
  // With the defaults the sequence number wraps to 0 at index 6. The timestamp wraps within packet
  // 3, which starts at -32 modulo 2^32; packet 4 starts at 128.
  packet.header.sequence_number = static_cast<uint16_t>(first_sequence + index);
  packet.header.timestamp = first_timestamp + static_cast<uint32_t>(index) * 160;
  packet.header.ssrc = kSsrc;
  packet.payload.resize(320);
  Pcm16b_Encode(samples, 160, packet.payload.data());
  return packet;
}

// The same packet carried as RED: without redundancy, or with `redundant` as the older block.
Packet AsRed(const Packet &primary, const Packet *redundant) {
  // The copy keeps the primary's sequence number, timestamp and SSRC; only the payload type and
  // the body change.
  Packet red = primary;
  red.header.payload_type = kRedPayloadType;
  red.payload.clear();
  if (redundant == nullptr) {
    red.payload.push_back(static_cast<uint8_t>(primary.header.payload_type));
  } else {
    // Unsigned subtraction gives the right distance even when the timestamp wraps between the two
    // packets. The header has 14 bits for it and 10 for the length, so the offset must stay below
    // 16384 and the block below 1024 bytes.
    const uint32_t offset = primary.header.timestamp - redundant->header.timestamp;
    const auto length = static_cast<uint32_t>(redundant->payload.size());
    // For an L16 block 160 timestamp units older and 320 bytes long, the four bytes are 0xE9,
    // 0x02, 0x81 and 0x40: the 160 is split as 2 * 64 + 32, and the 320 as 1 * 256 + 64. The high
    // bit of the first byte says that another header follows.
    red.payload.push_back(static_cast<uint8_t>(0x80 | redundant->header.payload_type));
    red.payload.push_back(static_cast<uint8_t>(offset >> 6));
    red.payload.push_back(static_cast<uint8_t>(((offset & 0x3F) << 2) | (length >> 8)));
    red.payload.push_back(static_cast<uint8_t>(length & 0xFF));
    red.payload.push_back(static_cast<uint8_t>(primary.header.payload_type));
    red.payload.insert(red.payload.end(), redundant->payload.begin(), redundant->payload.end());
  }
  red.payload.insert(red.payload.end(), primary.payload.begin(), primary.payload.end());
  return red;
}

// A jitter buffer on a scripted clock: packets are sent every 20 ms and arrive at once unless a
// test says otherwise; audio is pulled every 10 ms.
class NetEqRun {
public:
  explicit NetEqRun(std::map<std::string, TestDecoderBehaviour> behaviours = {})
      : log_(std::make_shared<TestDecoderLog>()),
        neteq_(TestCodecWrappers(std::move(behaviours), log_)) {}

  // Expects acceptance, so a test of refused payloads has to call InsertPayload itself.
  void Insert(const Packet &packet) {
    EXPECT_EQ(neteq_.InsertPayload(packet.header, packet.payload.data(),
                                   static_cast<int>(packet.payload.size()), now_ms_),
              0);
  }
  // One pull; every pull must give 10 ms.
  void Pull(int expected_samples) {
    int16_t samples[480];
    int count = 0;
    int delay = 0;
    ASSERT_EQ(neteq_.GetAudio10Ms(samples, &count, now_ms_, 0, &delay), 0);
    // Before the first packet is decoded the buffer gives 10 ms of silence at 16000 Hz.
    if (!started_ && count == 160 && expected_samples != 160 &&
        std::all_of(samples, samples + 160, [](int16_t s) { return s == 0; })) {
      // The leading silence is left out of output_ but still takes its 10 ms. A run that expects
      // 160 samples never gets here and keeps the silence in its output.
      now_ms_ += 10;
      return;
    }
    // From here on a pull of any other size is a failure, even if it is silent.
    started_ = true;
    ASSERT_EQ(count, expected_samples);
    output_.insert(output_.end(), samples, samples + count);
    now_ms_ += 10;
  }
  // Sends `packets` (one per `packet_ms`, null entries are lost) and pulls throughout, then
  // `tail_ms`.
  void Play(const std::vector<const Packet *> &packets, int samples_per_pull, int tail_ms = 400,
            int packet_ms = 20) {
    // A null entry skips the insertion but not the pulls, so the buffer sees a loss as a gap in
    // arrivals.
    for (const Packet *packet : packets) {
      if (packet != nullptr)
        Insert(*packet);
      for (int t = 0; t < packet_ms; t += 10)
        Pull(samples_per_pull);
    }
    // The tail lets the buffer play out what it still holds and then conceal. Tests that pass 0
    // stop with audio still buffered, which keeps end-of-stream concealment out of their figures.
    for (int t = 0; t < tail_ms; t += 10)
      Pull(samples_per_pull);
  }

  WebRtcNetEQ &neteq() { return neteq_; }
  const std::vector<int16_t> &output() const { return output_; }
  AudioConcealmeantStatistics Concealment() const {
    JitterAndLostStatistics jitter;
    AudioConcealmeantStatistics concealment;
    neteq_.GetStatistics(jitter, concealment);
    return concealment;
  }
  JitterAndLostStatistics Jitter() const {
    JitterAndLostStatistics jitter;
    AudioConcealmeantStatistics concealment;
    neteq_.GetStatistics(jitter, concealment);
    return jitter;
  }

  const TestDecoderLog &log() const { return *log_; }

private:
  // Must stay declared before neteq_: members are initialised in declaration order, and the
  // wrapper maker given to neteq_ takes a copy of this pointer.
  std::shared_ptr<TestDecoderLog> log_;
  WebRtcNetEQ neteq_;
  // 50 pulls bring the clock to 0xFFFFFFFF and the next one to 9.
  uint32_t now_ms_ = 0xFFFFFFFFu - 500; // the clock wraps during every run
  std::vector<int16_t> output_;
  bool started_ = false;
};

// Where the input signal starts in the output, or -1.
int FindSignal(const std::vector<int16_t> &output, int length) {
  // Adding to `start` instead of subtracting from the size keeps an output shorter than `length`
  // from underflowing; the loop is then skipped and the result is -1. The match is exact, so one
  // stretched or concealed sample inside the range spoils it.
  for (size_t start = 0; start + static_cast<size_t>(length) <= output.size(); ++start) {
    bool same = true;
    for (int n = 0; n < length && same; ++n)
      same = output[start + static_cast<size_t>(n)] == TestSignal(n);
    if (same)
      return static_cast<int>(start);
  }
  return -1;
}

std::vector<Packet> L16Stream(int count) {
  std::vector<Packet> packets;
  for (int i = 0; i < count; ++i)
    packets.push_back(L16Packet(i));
  return packets;
}

// The pointers refer to the caller's vector, which must outlive them and must not be resized.
// Tests set an entry to null to lose that packet.
std::vector<const Packet *> Pointers(const std::vector<Packet> &packets) {
  std::vector<const Packet *> pointers;
  for (const Packet &packet : packets)
    pointers.push_back(&packet);
  return pointers;
}

TEST(WebRtcNetEQTest, SilenceBeforeTheFirstPacket) {
  NetEqRun run;
  // Expecting 160 samples makes Pull keep the silence, so there is output to examine below.
  for (int i = 0; i < 5; ++i)
    run.Pull(160);
  EXPECT_TRUE(
      std::all_of(run.output().begin(), run.output().end(), [](int16_t s) { return s == 0; }));
  const AudioConcealmeantStatistics stats = run.Concealment();
  // Silence given before there is a decoder counts neither as played nor as concealed.
  EXPECT_EQ(stats.concealed_ms + stats.normal_ms, 0u);
}

TEST(WebRtcNetEQTest, SteadyStreamPlaysSampleForSampleAcrossAllWraps) {
  NetEqRun run;
  const std::vector<Packet> packets = L16Stream(150); // 3 s; sequence, timestamp and clock wrap
  run.Play(Pointers(packets), 80);
  // All but the 16 samples still held when the stream ends, which concealment blends away.
  const int start = FindSignal(run.output(), 150 * 160 - 16);
  ASSERT_GE(start, 0);
  EXPECT_LE(start, 80 * 30); // within the buffer's first 300 ms
  // The wrapper made for the first packet serves all the others.
  EXPECT_EQ(run.log().wrappers_made, 1);
  const AudioConcealmeantStatistics stats = run.Concealment();
  // All 3000 ms sent are counted as normal, which leaves nothing for faster or slower play.
  EXPECT_EQ(stats.normal_ms, 150u * 20);
}

// The jitter figures of a stream whose RTP timestamp wraps are those of one that does not: the
// same arrivals, every fourth packet 10 ms late.
TEST(WebRtcNetEQTest, JitterFiguresHoldAcrossTheTimestampWrap) {
  auto figures = [](uint32_t first_timestamp) {
    NetEqRun run;
    for (int i = 0; i < 300; ++i) {
      const Packet packet = L16Packet(i, 100, first_timestamp);
      // Pulling once before the insertion makes the packet 10 ms late, while each round still
      // takes 20 ms.
      if (i % 4 == 1) {
        run.Pull(80);
        run.Insert(packet);
        run.Pull(80);
      } else {
        run.Insert(packet);
        run.Pull(80);
        run.Pull(80);
      }
    }
    return run.Jitter();
  };
  // This start plus 300 * 160 stays far from 2^32, and sequence numbers from 100 do not wrap
  // either, so the timestamp wrap is the only difference between the runs.
  const JitterAndLostStatistics reference = figures(0x00100000u);
  // Without measured jitter the comparisons below would hold trivially.
  ASSERT_GT(reference.all_samples.deviation, 0.0f);
  // The first start wraps within packet 3; the second reaches exactly 0 at packet 100, so the wrap
  // also comes after the figures have built up.
  for (uint32_t first : {0xFFFFFE00u, 0u - 100u * 160u}) {
    const JitterAndLostStatistics wrapped = figures(first);
    EXPECT_EQ(wrapped.samples, reference.samples) << first;
    EXPECT_EQ(wrapped.mean_spread_ms, reference.mean_spread_ms) << first;
    EXPECT_EQ(wrapped.largest_spread_ms, reference.largest_spread_ms) << first;
    EXPECT_FLOAT_EQ(wrapped.all_samples.mean, reference.all_samples.mean) << first;
    EXPECT_FLOAT_EQ(wrapped.all_samples.deviation, reference.all_samples.deviation) << first;
    EXPECT_FLOAT_EQ(wrapped.above_mean.mean, reference.above_mean.mean) << first;
  }
}

TEST(WebRtcNetEQTest, JitterBufferFiguresCountEveryPull) {
  NetEqRun run;
  const std::vector<Packet> packets = L16Stream(100);
  run.Play(Pointers(packets), 80, 0);
  const JitterBufferStatistics figures = run.neteq().GetJitterBufferStatistics();
  // Every pull once a decoder exists (before, silence comes out uncounted).
  EXPECT_EQ(run.output().size() / 80, figures.slow_down_requests + figures.normal_requests +
                                          figures.accelerate_requests +
                                          figures.accelerate_fast_requests);
  EXPECT_GT(figures.normal_requests, 150u);
  EXPECT_GE(figures.target_ms, 100) << "never below the buffer's floor";
  EXPECT_GE(figures.buffered_ms, 0);
}

TEST(WebRtcNetEQTest, RedWithoutRedundancyPlaysLikeThePlainPayload) {
  NetEqRun plain;
  NetEqRun red;
  const std::vector<Packet> packets = L16Stream(60);
  std::vector<Packet> red_packets;
  for (const Packet &packet : packets)
    red_packets.push_back(AsRed(packet, nullptr));
  plain.Play(Pointers(packets), 80);
  red.Play(Pointers(red_packets), 80);
  // Both runs share the same clock script, so equality covers the timing as well as the samples.
  EXPECT_EQ(plain.output(), red.output());
}

TEST(WebRtcNetEQTest, RedundantBlockFillsALostPrimary) {
  NetEqRun run;
  const std::vector<Packet> packets = L16Stream(60);
  std::vector<Packet> red_packets;
  // Packet 0 has no predecessor and goes out without redundancy. The others carry the previous 20
  // ms first, so each L16 payload is 5 + 320 + 320 bytes.
  for (size_t i = 0; i < packets.size(); ++i)
    red_packets.push_back(AsRed(packets[i], i > 0 ? &packets[i - 1] : nullptr));
  std::vector<const Packet *> sent = Pointers(red_packets);
  sent[20] = nullptr; // its audio comes again in packet 21
  run.Play(sent, 80);
  NetEqRun lossless;
  lossless.Play(Pointers(packets), 80);
  EXPECT_GE(FindSignal(run.output(), 60 * 160 - 16), 0);
  // Only the end of the stream is concealed, as without the loss.
  EXPECT_EQ(run.Concealment().concealed_ms, lossless.Concealment().concealed_ms);
}

TEST(WebRtcNetEQTest, PacketsWithoutAudioAreConcealedNeverFatal) {
  struct Case {
    std::string name;
    Packet bad;
    bool decoder_fails;
  };
  Packet comfort_noise = L16Packet(25);
  comfort_noise.header.payload_type = kCnPayloadType;
  comfort_noise.payload.resize(9);
  Packet red_of_event = AsRed(L16Packet(25), nullptr);
  // The first byte of a RED payload without redundancy is the block's own payload type, so
  // overwriting it renames the block and leaves its data alone.
  red_of_event.payload[0] = 97;
  Packet red_of_red = AsRed(L16Packet(25), nullptr);
  red_of_red.payload[0] = kRedPayloadType;
  Packet no_decoder = L16Packet(25);
  no_decoder.header.payload_type = kOpusPayloadType;
  no_decoder.payload.resize(40);
  const std::vector<Case> cases = {
      {"comfort noise (13)", comfort_noise, false},
      {"RED naming telephone-event (97)", red_of_event, false},
      {"RED naming RED (127)", red_of_red, false},
      {"a decoder that cannot be made", no_decoder, true},
  };
  for (const Case &test : cases) {
    NetEqRun run({{"opus", {-1, 0, true}}});
    std::vector<Packet> packets = L16Stream(50);
    // The replacement keeps the sequence number and timestamp of packet 25, so the buffer meets 20
    // ms without audio in the middle of a good stream.
    packets[25] = test.bad;
    run.Play(Pointers(packets), 80); // every pull gives 10 ms
    EXPECT_GT(run.Concealment().concealed_ms, 0u) << test.name;
    // The count covers payloads that fail at decoding. Only the opus packet gets that far; the
    // other three are expected to leave it at 0.
    EXPECT_EQ(run.neteq().dropped_payloads(), test.decoder_fails ? 1u : 0u) << test.name;
  }
}

TEST(WebRtcNetEQTest, PayloadsTooLargeForTheOutputBufferAreDropped) {
  // Claims far more samples than fit behind the held ones: never decoded, concealed instead.
  NetEqRun run({{"L16", {-1, 7900, false}}});
  // Each 320-byte payload holds 160 samples but claims 160 + 7900 = 8060, more than the 8000 of
  // the whole output buffer, so it cannot fit even when nothing is held.
  const std::vector<Packet> packets = L16Stream(10);
  run.Play(Pointers(packets), 80);
  EXPECT_EQ(run.neteq().dropped_payloads(), 10u);
  EXPECT_EQ(run.Concealment().normal_ms, 0u);
  EXPECT_GT(run.Concealment().concealed_ms, 0u);
}

TEST(WebRtcNetEQTest, ConcealCallsThatGiveNothingCountOnce) {
  struct Case {
    std::string name;
    int concealed_samples;
  };
  // With 0 the decoder has a conceal function that yields nothing; with -1 it has none. Either way
  // the gap has to be filled by expanding.
  for (const Case &test : std::vector<Case>{{"conceal gives 0", 0}, {"no conceal entry", -1}}) {
    NetEqRun run({{"L16", {test.concealed_samples, 0, false}}});
    std::vector<Packet> packets = L16Stream(40);
    run.Play(Pointers(packets), 80, 0);
    // Taken before the packets stop, so that only the 50 pulls below are measured.
    const uint32_t before = run.Concealment().concealed_ms;
    for (int i = 0; i < 50; ++i)
      run.Pull(80);
    // Half a second without packets: the buffered audio, then concealment, 10 ms per pull.
    const uint32_t concealed = run.Concealment().concealed_ms - before;
    // 50 pulls cover 500 ms. As at least 250 ms of that is expected to be concealed, counting both
    // the empty decoder call and the expansion would exceed the upper bound; 300 ms, for example,
    // would show as 600.
    EXPECT_LE(concealed, 500u) << test.name;
    EXPECT_GE(concealed, 250u) << test.name;
  }
}

// A decoder that conceals (as G.729 and opus do) counts 10 ms per conceal call, however much
// each call gives.
TEST(WebRtcNetEQTest, DecoderConcealmentCountsTenMsPerCall) {
  // At 8000 Hz these are 5, 10 and 30 ms per call, so counting samples instead of calls would be
  // right for 80 only.
  for (int samples_per_call : {40, 80, 240}) {
    NetEqRun run({{"L16", {samples_per_call, 0, false}}});
    const std::vector<Packet> packets = L16Stream(40);
    run.Play(Pointers(packets), 80, 0);
    const uint32_t concealed_before = run.Concealment().concealed_ms;
    const int calls_before = run.log().conceal_calls;
    for (int i = 0; i < 50; ++i)
      run.Pull(80);
    const int calls = run.log().conceal_calls - calls_before;
    // Guards the next check, which would pass as 0 == 0 if the decoder were never asked to
    // conceal.
    EXPECT_GT(calls, 0) << samples_per_call;
    EXPECT_EQ(run.Concealment().concealed_ms - concealed_before, 10u * static_cast<uint32_t>(calls))
        << samples_per_call;
  }
}

// 20 ms of the test signal at `rate_hz`, coded by G.722 (16000 Hz) or Opus (32000 Hz).
std::vector<uint8_t> G722Payload(G722State *encoder, int index) {
  int16_t samples[320];
  for (int n = 0; n < 320; ++n)
    samples[n] = TestSignal((index * 320 + n) / 2);
  std::vector<uint8_t> payload(160);
  G722_Encode(encoder, samples, 320, payload.data());
  return payload;
}

std::vector<uint8_t> OpusPayload(OpusInst *encoder, int index) {
  int16_t samples[640];
  for (int n = 0; n < 640; ++n)
    samples[n] = TestSignal((index * 640 + n) / 4);
  uint8_t payload[1000];
  const int16_t bytes = Opus_Encode(encoder, samples, 640, sizeof(payload), payload);
  // A negative result means that encoding failed. It becomes an empty payload, which InsertPayload
  // refuses, so the failure shows up in Insert.
  return std::vector<uint8_t>(payload, payload + std::max<int16_t>(bytes, 0));
}

TEST(WebRtcNetEQTest, RtpClocksOfG722AndOpusUwb) {
  struct Case {
    std::string name;
    int payload_type;
    int samples_per_pull;
    uint32_t timestamp_step; // per 20 ms packet at the codec's RTP clock
  };
  const std::vector<Case> cases = {
      {"G722: 16000 Hz audio, 8000 Hz clock", kG722PayloadType, 160, 160},
      {"opus-uwb: 32000 Hz audio, 48000 Hz clock", kOpusUwbPayloadType, 320, 960},
  };
  G722State *g722 = nullptr;
  ASSERT_EQ(G722_Create(&g722), 0);
  G722_Init(g722);
  OpusInst *opus = nullptr;
  ASSERT_EQ(Opus_EncoderCreate(&opus, 32000, 1, kOpusAudio), 0);
  for (const Case &test : cases) {
    NetEqRun run;
    std::vector<Packet> packets;
    for (int i = 0; i < 200; ++i) {
      Packet packet;
      packet.header.payload_type = static_cast<uint8_t>(test.payload_type);
      packet.header.sequence_number = static_cast<uint16_t>(i);
      packet.header.timestamp = static_cast<uint32_t>(i) * test.timestamp_step;
      packet.header.ssrc = kSsrc;
      packet.payload =
          test.payload_type == kG722PayloadType ? G722Payload(g722, i) : OpusPayload(opus, i);
      packets.push_back(packet);
    }
    run.Play(Pointers(packets), test.samples_per_pull, 0);
    // Arrival and timestamps advance alike only when the clock is read right.
    EXPECT_LE(run.Jitter().largest_spread_ms, 1) << test.name;
    // Without a tail, up to 200 ms of the 4000 ms may still lie in the buffer.
    EXPECT_GE(run.Concealment().normal_ms, 200u * 20 - 200) << test.name;
    EXPECT_EQ(run.Concealment().concealed_ms, 0u) << test.name;
  }
  G722_Free(g722);
  Opus_Free(opus);
}

TEST(WebRtcNetEQTest, NewStreamReinitialisesTheDecoder) {
  NetEqRun run({{"L16", TestDecoderBehaviour{}}}); // a decoder that logs its re-initialisations
  std::vector<Packet> packets = L16Stream(60);
  // From packet 30 on the SSRC and the sequence numbers jump, while timestamps and audio run on as
  // before.
  for (size_t i = 30; i < packets.size(); ++i) {
    packets[i].header.ssrc = kSsrc + 1;
    packets[i].header.sequence_number =
        static_cast<uint16_t>(packets[i].header.sequence_number + 7000);
  }
  run.Play(Pointers(packets), 80);
  EXPECT_EQ(run.log().wrappers_made, 1);
  // Both streams share one wrapper, so its state has to be reset for the second; the single call
  // expected is that reset.
  EXPECT_EQ(run.log().inits, 1);
  EXPECT_GE(run.Concealment().normal_ms, 55u * 20);
}

TEST(WebRtcNetEQTest, RefusesEmptyAndOverlongPayloads) {
  WebRtcNetEQ neteq;
  Packet packet = L16Packet(0);
  const uint8_t byte = 0;
  // The pointer is valid, so it is the zero length that is refused.
  EXPECT_EQ(neteq.InsertPayload(packet.header, &byte, 0, 0), -1);
  // 40000 bytes exceed 32767, the largest length the decoder functions can take as int16_t.
  std::vector<uint8_t> huge(40000, 1);
  EXPECT_EQ(neteq.InsertPayload(packet.header, huge.data(), static_cast<int>(huge.size()), 0), -1);
  packet.header.payload_type = 50; // unknown: skipped, not an error
  EXPECT_EQ(neteq.InsertPayload(packet.header, packet.payload.data(), 320, 0), 0);
}

TEST(WebRtcNetEQTest, IlbcFrameSplitByLength) {
  struct Case {
    int length;
    int expected;
  };
  // iLBC frames are 38 bytes for 20 ms and 50 bytes for 30 ms. 76 is 2 * 38 and 150 is 3 * 50,
  // while 101 is a multiple of neither. 38 * 50 = 1900 is a multiple of both, so the length cannot
  // tell the frame size and the result is -1.
  const std::vector<Case> cases = {{100, 50},     {76, 38},  {150, 50}, {101, -1},
                                   {38 * 50, -1}, {456, 38}, {600, 50}, {0, -1}};
  for (const Case &test : cases)
    EXPECT_EQ(FrameSplitBytes(-1, test.length), test.expected) << test.length;
  // A positive split is returned as it is, even when the length is not a multiple of it.
  EXPECT_EQ(FrameSplitBytes(10, 33), 10);
  EXPECT_EQ(FrameSplitBytes(0, 33), 33);
}

// iLBC packets of `frames` frames of `frame_ms` each, coding the test signal from its start.
std::vector<Packet> IlbcStream(int frame_ms, int frames, int count) {
  std::unique_ptr<IlbcEncInst, void (*)(IlbcEncInst *)> encoder(Ilbc_CreateEnc(), Ilbc_FreeEnc);
  EXPECT_EQ(0, Ilbc_EncoderInit(encoder.get(), static_cast<int16_t>(frame_ms)));
  // 8 samples per millisecond at 8000 Hz; three 30 ms frames make 720.
  const int samples = frame_ms * 8 * frames;
  std::vector<Packet> packets(count);
  for (int i = 0; i < count; ++i) {
    std::vector<int16_t> signal(samples);
    for (int n = 0; n < samples; ++n)
      signal[n] = TestSignal(i * samples + n);
    Packet &packet = packets[i];
    packet.header.payload_type = kIlbcPayloadType;
    packet.header.sequence_number = static_cast<uint16_t>(i);
    packet.header.timestamp = static_cast<uint32_t>(i * samples);
    packet.header.ssrc = kSsrc;
    // Room for the larger frame size, cut to the bytes actually written below. The cut matters
    // because the receiver reads the frame size from the length: two 20 ms frames take 76 bytes,
    // and left at 100 they would pass for two 30 ms frames.
    packet.payload.resize(kIlbc30MsFrameBytes * frames);
    const int16_t bytes = Ilbc_Encode(encoder.get(), signal.data(), static_cast<int16_t>(samples),
                                      packet.payload.data());
    EXPECT_GT(bytes, 0);
    packet.payload.resize(std::max<int16_t>(bytes, 0));
  }
  return packets;
}

double RmsFrom(const std::vector<int16_t> &samples, size_t begin) {
  double sum = 0;
  for (size_t n = begin; n < samples.size(); ++n)
    sum += double(samples[n]) * samples[n];
  // The lower bound of 1 avoids a division by zero when `begin` is the end of the samples.
  return std::sqrt(sum / std::max<size_t>(samples.size() - begin, 1));
}

// Real iLBC packets of one and several frames of either length, split by their length and
// decoded: the signal plays at its level with hardly any concealment.
TEST(WebRtcNetEQTest, IlbcPacketsOfOneAndSeveralFramesPlay) {
  struct Case {
    int frame_ms;
    int frames;
  };
  // The powers of two sines of different frequency add up: (36e6 + 4e6) / 2 = 20e6, an RMS of
  // about 4472.
  const double signal_rms = std::sqrt((6000.0 * 6000 + 2000.0 * 2000) / 2);
  for (const Case &c : {Case{20, 1}, Case{20, 2}, Case{30, 1}, Case{30, 2}, Case{30, 3}}) {
    const std::string name = std::to_string(c.frames) + " x " + std::to_string(c.frame_ms) + " ms";
    NetEqRun run;
    const std::vector<Packet> packets =
        IlbcStream(c.frame_ms, c.frames, 2400 / (c.frame_ms * c.frames));
    run.Play(Pointers(packets), 80, 200, c.frame_ms * c.frames);
    EXPECT_EQ(0u, run.neteq().dropped_payloads()) << name;
    const AudioConcealmeantStatistics concealment = run.Concealment();
    EXPECT_GT(concealment.normal_ms, 2000u) << name;
    EXPECT_LT(concealment.concealed_ms, 400u) << name;
    // Skips the first 200 ms of output, so that the start of playback does not weigh on the level.
    const double rms = RmsFrom(run.output(), 1600);
    EXPECT_NEAR(20 * std::log10(rms / signal_rms), 0, 3) << name;
  }
}

// Lost iLBC packets: the codec's loss entry only forgets its enhancer's history and gives no
// samples, so the jitter buffer conceals in their place; the stream plays on at its level.
TEST(WebRtcNetEQTest, LostIlbcPacketsAreConcealedByTheJitterBuffer) {
  const double signal_rms = std::sqrt((6000.0 * 6000 + 2000.0 * 2000) / 2);
  const std::vector<Packet> packets = IlbcStream(20, 1, 150);
  std::vector<const Packet *> sent = Pointers(packets);
  // Loses packets 20, 30 and so on up to 140: 13 packets, hence the 13 * 20 ms expected below.
  for (size_t i = 20; i < sent.size(); i += 10)
    sent[i] = nullptr;
  NetEqRun run;
  run.Play(sent, 80, 0);
  EXPECT_EQ(0u, run.neteq().dropped_payloads());
  EXPECT_GE(run.Concealment().concealed_ms, 13u * 20);
  EXPECT_NEAR(20 * std::log10(RmsFrom(run.output(), 1600) / signal_rms), 0, 3);
}

// Random bytes in iLBC packets of every kind of length: the lengths that are whole frames decode
// to some audio, the others are dropped and counted, and every pull still gives 10 ms.
TEST(WebRtcNetEQTest, IlbcPayloadsOfRandomBytesNeverBreakThePlayout) {
  struct Case {
    int length;
    bool whole_frames;
  };
  // 190 is 5 * 38. 88 is 38 + 50, but mixed frame sizes are not accepted, and 1900 fits both sizes
  // and so counts as wrong.
  const Case cases[] = {{38, true},   {50, true},    {76, true},  {100, true},  {150, true},
                        {456, true},  {600, true},   {190, true}, {101, false}, {1, false},
                        {37, false},  {39, false},   {49, false}, {51, false},  {457, false},
                        {601, false}, {1900, false}, {88, false}};
  std::vector<Packet> packets = IlbcStream(20, 1, 5 * std::size(cases) + 10);
  // A fixed seed, so that a failure can be repeated with the same bytes.
  std::srand(42);
  int wrong_lengths = 0;
  for (size_t k = 0; k < std::size(cases); ++k) {
    // Four good packets lie between two random ones, so each odd length meets a decoder that is
    // playing again.
    Packet &packet = packets[5 * k + 3];
    packet.payload.resize(cases[k].length);
    for (uint8_t &byte : packet.payload)
      byte = static_cast<uint8_t>(std::rand());
    wrong_lengths += cases[k].whole_frames ? 0 : 1;
  }
  NetEqRun run;
  run.Play(Pointers(packets), 80);
  // Equality checks both directions: each wrong length is dropped once, and no payload of whole
  // frames is.
  EXPECT_EQ(static_cast<uint32_t>(wrong_lengths), run.neteq().dropped_payloads());
  EXPECT_GT(run.Concealment().normal_ms, 1000u);
}

TEST(RedPayloadTest, MalformedPayloadsAreRefused) {
  struct Case {
    std::string name;
    std::vector<uint8_t> payload;
    int expected_blocks;
  };
  const std::vector<Case> cases = {
      {"no redundancy", {0, 1, 2}, 1},
      {"one redundant block", {0x80, 0, 0x50, 2, 0, 9, 9, 7, 7}, 2},
      {"redundant length past the end", {0x80, 0, 0x50, 20, 0, 9, 9, 7}, -1},
      {"zero redundant length", {0x80, 0, 0x50, 0, 0, 7, 7}, -1},
      {"no primary data left", {0x80, 0, 0x50, 2, 0, 9, 9}, -1},
      {"a header cut short", {0x80, 0, 0x50}, -1},
      {"more than two blocks", {0x80, 0, 0x50, 2, 0x80, 0, 0x50, 1, 0, 9, 9, 9, 7}, -1},
      {"empty", {}, -1},
  };
  for (const Case &test : cases) {
    RedBlock blocks[kMaxRedBlocks];
    const int count = SplitRedPayload(test.payload.empty() ? nullptr : test.payload.data(),
                                      static_cast<int>(test.payload.size()), 100, 50, blocks);
    EXPECT_EQ(count, test.expected_blocks) << test.name;
    // A refusal gives -1, and then no block may be read.
    for (int i = 0; i < std::max(count, 0); ++i) {
      // The blocks point into the payload instead of holding copies, so they must stay within it
      // and are valid only as long as it is.
      EXPECT_GE(blocks[i].data, test.payload.data()) << test.name;
      EXPECT_LE(blocks[i].data + blocks[i].length, test.payload.data() + test.payload.size())
          << test.name;
    }
  }
  // The redundant block lies a sequence number and the offset earlier, across the wraps.
  const std::vector<uint8_t> payload = {0x80, 0, 0x50, 2, 0, 9, 9, 7, 7};
  RedBlock blocks[kMaxRedBlocks];
  ASSERT_EQ(SplitRedPayload(payload.data(), static_cast<int>(payload.size()), 0, 10, blocks), 2);
  // Sequence number 0 less one wraps to 65535, and timestamp 10 less the offset of 20 wraps to
  // 0xFFFFFFF6.
  EXPECT_EQ(blocks[0].sequence_number, 65535);
  EXPECT_EQ(blocks[0].timestamp, 10u - 20u);
  EXPECT_EQ(blocks[1].timestamp, 10u);
}

} // namespace
} // namespace webrtc
