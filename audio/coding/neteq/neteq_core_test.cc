#include "audio/coding/neteq/neteq_core.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kStoreBytes = 131072;
constexpr int kClock = 8000;
constexpr int kPayloadBytes = 160; // 20 ms of one byte per sample
constexpr uint32_t kSsrc = 0x1234;

struct CoreDeleter {
  void operator()(NetEqCore *core) const { NetEqCore_Free(core); }
};
using CorePtr = std::unique_ptr<NetEqCore, CoreDeleter>;

CorePtr MakeCore(int store_bytes = kStoreBytes) { return CorePtr(NetEqCore_Create(store_bytes)); }

int Insert(NetEqCore *core, int sequence, uint32_t arrival_ms, uint32_t ssrc = kSsrc,
           int length = kPayloadBytes, uint32_t timestamp = 0) {
  std::vector<uint8_t> payload(static_cast<size_t>(length), static_cast<uint8_t>(sequence));
  return NetEqCore_Insert(core, payload.data(), length, ssrc, 0, sequence, arrival_ms,
                          timestamp != 0 ? timestamp : static_cast<uint32_t>(sequence * 160),
                          kClock);
}

// One insertion of a table row: sequence number, arrival offset, SSRC; and whether it is stored.
struct Arrival {
  int sequence;
  uint32_t arrival_ms;
  uint32_t ssrc;
  int expected_stored;
};

struct StoreCase {
  std::string name;
  std::vector<Arrival> arrivals;
};

TEST(NetEqCoreTest, InsertionFollowsTheSequenceWindowAndTheStream) {
  const uint32_t kOther = 0x9999;
  const uint32_t kThird = 0x7777;
  const std::vector<StoreCase> cases = {
      {"1 2 4 3 and 3 again",
       {{1, 0, kSsrc, 1},
        {2, 20, kSsrc, 1},
        {4, 40, kSsrc, 1},
        {3, 60, kSsrc, 1},
        {3, 80, kSsrc, 0}}},
      {"a duplicate of the newest", {{10, 0, kSsrc, 1}, {10, 5, kSsrc, 0}}},
      {"a jump of 600 within 1000 ms is dropped",
       {{1, 0, kSsrc, 1}, {601, 999, kSsrc, 0}, {2, 1000, kSsrc, 1}}},
      {"a jump of 600 after 1000 ms re-synchronises",
       {{1, 0, kSsrc, 1}, {601, 1000, kSsrc, 1}, {602, 1020, kSsrc, 1}, {2, 1040, kSsrc, 0}}},
      {"the window reaches 511 either way",
       {{1000, 0, kSsrc, 1},
        {1511, 10, kSsrc, 1},
        {1001, 20, kSsrc, 1},
        {1000, 30, kSsrc, 0},
        {999, 40, kSsrc, 0}}},
      {"four packets of a new stream, the fourth makes it current",
       {{1, 0, kSsrc, 1},
        {500, 20, kOther, 1},
        {501, 40, kOther, 1},
        {502, 60, kOther, 1},
        {503, 80, kOther, 1},
        {2, 100, kSsrc, 1}, // the old stream is now the candidate
        {3, 120, kSsrc, 1},
        {504, 140, kOther, 1}}},
      {"a third stream is dropped while a candidate is counted",
       {{1, 0, kSsrc, 1}, {50, 10, kOther, 1}, {70, 20, kThird, 0}}},
      {"the candidate lapses after 99 ms without a stored packet",
       {{1, 0, kSsrc, 1}, {50, 10, kOther, 1}, {70, 110, kThird, 0}, {71, 120, kThird, 1}}},
      {"sequence numbers wrap",
       {{65534, 0, kSsrc, 1},
        {1, 20, kSsrc, 1},
        {65535, 40, kSsrc, 1},
        {0, 60, kSsrc, 1},
        {65535, 80, kSsrc, 0}}},
      {"arrival times wrap", {{1, 0xFFFFFF00u, kSsrc, 1}, {700, 0x300, kSsrc, 1}}},
  };
  for (const StoreCase &test : cases) {
    CorePtr core = MakeCore();
    for (size_t i = 0; i < test.arrivals.size(); ++i) {
      const Arrival &arrival = test.arrivals[i];
      EXPECT_EQ(Insert(core.get(), arrival.sequence, arrival.arrival_ms, arrival.ssrc),
                arrival.expected_stored)
          << test.name << ", insertion " << i;
    }
  }
}

TEST(NetEqCoreTest, RefusesPayloadsTheRecordCannotCarry) {
  CorePtr core = MakeCore();
  EXPECT_EQ(Insert(core.get(), 1, 0, kSsrc, 32768), 0);
  const uint8_t byte = 0;
  EXPECT_EQ(NetEqCore_Insert(core.get(), &byte, -1, kSsrc, 0, 1, 0, 0, kClock), 0);
  EXPECT_EQ(NetEqCore_Insert(core.get(), nullptr, 10, kSsrc, 0, 1, 0, 0, kClock), 0);
  // A payload that fits the length field but not a small store.
  CorePtr small = MakeCore(1024);
  EXPECT_EQ(Insert(small.get(), 1, 0, kSsrc, 2000), 0);
  EXPECT_EQ(Insert(small.get(), 2, 0, kSsrc, 100), 1);
}

// Plays the core like the decoding module: every 10 ms it asks for a packet while less than
// 10 ms is buffered, each packet giving 20 ms.
class Player {
public:
  explicit Player(NetEqCore *core) : core_(core) {}

  // The sequence numbers handed out (-1 for a request that got nothing).
  std::vector<int> Tick(uint32_t now_ms) {
    std::vector<int> got;
    buffered_ms_ -= 10;
    while (buffered_ms_ < 0) {
      int delay = 0;
      const NetEqPacket *packet = NetEqCore_GetPacket(core_, true, 100, 2000, 20, now_ms, &delay);
      if (packet == nullptr) {
        got.push_back(-1);
        buffered_ms_ = 0;
        break;
      }
      got.push_back(packet->sequence_number);
      EXPECT_EQ(packet->payload()[0], static_cast<uint8_t>(packet->sequence_number));
      NetEqCore_ReleasePacket(core_, packet);
      buffered_ms_ += 20;
    }
    return got;
  }

private:
  NetEqCore *core_;
  int buffered_ms_ = 0;
};

std::vector<int> PlayedSequences(const std::vector<std::vector<int>> &ticks) {
  std::vector<int> played;
  for (const auto &tick : ticks)
    for (int sequence : tick)
      if (sequence >= 0)
        played.push_back(sequence);
  return played;
}

TEST(NetEqCoreTest, HandsOutTheOldestPacketFirstAndDiscardsLateOnes) {
  struct Case {
    std::string name;
    std::vector<int> send_order; // one packet every 20 ms
    std::vector<int> expected_played;
  };
  const std::vector<Case> cases = {
      {"in order", {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
      {"neighbours swapped", {0, 2, 1, 3, 5, 4}, {0, 1, 2, 3, 4, 5}},
      {"one far too late",
       {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 2},
       {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"across the wrap", {65534, 65535, 1, 0, 2}, {65534, 65535, 0, 1, 2}},
  };
  for (const Case &test : cases) {
    CorePtr core = MakeCore();
    Player player(core.get());
    std::vector<std::vector<int>> ticks;
    const uint32_t start = 0xFFFFFFFFu - 100; // the clock wraps during the call
    for (int step = 0; step < 200; ++step) {
      const uint32_t now = start + static_cast<uint32_t>(step) * 10;
      if (step % 2 == 0 && step / 2 < static_cast<int>(test.send_order.size()))
        Insert(core.get(), test.send_order[static_cast<size_t>(step / 2)], now);
      ticks.push_back(player.Tick(now));
    }
    EXPECT_EQ(PlayedSequences(ticks), test.expected_played) << test.name;
  }
}

// The 32-bit RTP timestamp wraps within the call (it starts at random): playout, the target and
// the play-out state go on as they do with no wrap, in order and with a late packet across it.
TEST(NetEqCoreTest, PlaysOnAcrossTheTimestampWrap) {
  struct Case {
    std::string name;
    uint32_t first_timestamp;
    bool swapped; // packet 20, the first after the wrap, before packet 19
  };
  const uint32_t kWrapAt20 = 0u - 20u * 160u + 7u;
  const std::vector<Case> cases = {
      {"no wrap", 1000, false},
      {"a wrap at packet 20", kWrapAt20, false},
      {"the first after the wrap before the last before it", kWrapAt20, true},
      {"no wrap, the same two swapped", 1000, true},
  };
  struct Outcome {
    std::vector<int> played;
    int32_t target_q9 = 0;
    int32_t relative_delay_ms = 0;
    int smoothed_delay_ms = 0;
    webrtc::neteq::PlayoutMode mode = webrtc::neteq::PlayoutMode::kNormal;
  };
  auto play = [](const Case &test) {
    CorePtr core = MakeCore();
    Player player(core.get());
    std::vector<std::vector<int>> ticks;
    uint32_t seed = 7;
    for (int step = 0; step < 400; ++step) {
      const auto now = static_cast<uint32_t>(5000 + step * 10);
      if (step % 2 == 0 && step < 300) {
        int sequence = step / 2;
        if (test.swapped && (sequence == 19 || sequence == 20))
          sequence = 39 - sequence;
        seed = seed * 1103515245u + 12345u;
        const uint32_t arrival = now - (seed >> 16) % 15; // up to 14 ms of jitter
        const std::vector<uint8_t> payload(kPayloadBytes, static_cast<uint8_t>(sequence));
        NetEqCore_Insert(core.get(), payload.data(), kPayloadBytes, kSsrc, 0, sequence, arrival,
                         test.first_timestamp + static_cast<uint32_t>(sequence) * 160u, kClock);
      }
      ticks.push_back(player.Tick(now));
    }
    Outcome outcome;
    outcome.played = PlayedSequences(ticks);
    outcome.target_q9 = core->jitter.target_q9();
    outcome.relative_delay_ms = core->jitter.relative_delay_ms();
    NetEqCore_GetPacket(core.get(), true, 100, 2000, 20, 9000, &outcome.smoothed_delay_ms);
    outcome.mode = core->playout.mode();
    return outcome;
  };
  std::vector<int> all(150);
  for (int i = 0; i < 150; ++i)
    all[static_cast<size_t>(i)] = i;
  for (const Case &test : cases) {
    const Outcome outcome = play(test);
    const Outcome reference = play({"", 1000, test.swapped});
    EXPECT_EQ(outcome.played, all) << test.name;
    EXPECT_EQ(outcome.target_q9, reference.target_q9) << test.name;
    EXPECT_EQ(outcome.relative_delay_ms, reference.relative_delay_ms) << test.name;
    EXPECT_EQ(outcome.smoothed_delay_ms, reference.smoothed_delay_ms) << test.name;
    EXPECT_EQ(outcome.mode, reference.mode) << test.name;
  }
}

TEST(NetEqCoreTest, UnderrunAfter500MsAndResumeWithQueuedPackets) {
  CorePtr core = MakeCore();
  Player player(core.get());
  uint32_t now = 1000;
  int sequence = 0;
  for (; sequence < 50; ++sequence) { // one second of steady play
    Insert(core.get(), sequence, now);
    player.Tick(now);
    player.Tick(now + 10);
    now += 20;
  }
  EXPECT_TRUE(core->playing);
  for (int step = 0; step < 80; ++step, now += 10) // 800 ms without packets
    player.Tick(now);
  EXPECT_FALSE(core->playing);
  EXPECT_EQ(core->underrun, NetEqUnderrun::kEmpty);

  // Two packets of the stream after a gap: they wait until 2000 ms after the first miss.
  const uint32_t first_miss = core->first_miss_ms;
  Insert(core.get(), sequence + 40, now);
  Insert(core.get(), sequence + 41, now);
  std::vector<std::vector<int>> ticks;
  for (; now - first_miss < 3000; now += 10)
    ticks.push_back(player.Tick(now));
  EXPECT_EQ(PlayedSequences(ticks), (std::vector<int>{sequence + 40, sequence + 41}));
}

TEST(NetEqCoreTest, PacketsWaitingHoldPlayoutUntil2000MsOrEnoughBuffered) {
  struct Case {
    std::string name;
    int queued_packets;            // 20 ms each, queued during the underrun
    bool small;                    // the queued packets are small and older than the held ones
    int expected_resume_before_ms; // after the first miss
    int expected_resume_after_ms;
  };
  const std::vector<Case> cases = {
      {"a short queue waits for 2000 ms", 3, false, 2100, 1990},
      {"500 ms of audio resumes at once", 26, false, 1000, 0},
      {"a small packet resumes at once", 3, true, 1000, 0},
  };
  for (const Case &test : cases) {
    CorePtr core = MakeCore();
    Player player(core.get());
    uint32_t now = 0;
    int sequence = 0;
    for (; sequence < 50; ++sequence, now += 20) {
      Insert(core.get(), sequence, now);
      player.Tick(now);
      player.Tick(now + 10);
    }
    // Two packets from far ahead in the stream are stored but held, then the stream stops.
    Insert(core.get(), sequence + 100, now);
    Insert(core.get(), sequence + 101, now);
    for (int step = 0; step < 80; ++step, now += 10)
      player.Tick(now);
    ASSERT_EQ(core->underrun, NetEqUnderrun::kPacketsWaiting) << test.name;
    const uint32_t first_miss = core->first_miss_ms;
    for (int i = 0; i < test.queued_packets; ++i)
      Insert(core.get(), test.small ? sequence + 50 + i : sequence + 102 + i, now, kSsrc,
             test.small ? 8 : kPayloadBytes);
    int resumed_at = -1;
    for (; now - first_miss < 2500; now += 10) {
      for (int got : player.Tick(now))
        if (got >= 0 && resumed_at < 0)
          resumed_at = static_cast<int>(now - first_miss);
    }
    EXPECT_GT(resumed_at, test.expected_resume_after_ms) << test.name;
    EXPECT_LT(resumed_at, test.expected_resume_before_ms) << test.name;
  }
}

TEST(NetEqCoreTest, PlayoutStateAcceleratesAboveTheTarget) {
  struct Case {
    std::string name;
    int first_waited_ms;  // how long the first packet waited when it was examined
    int waited_ms;        // the same for every later packet
    int buffered_packets; // 20 ms each, ahead of the one played
    webrtc::neteq::PlayoutMode expected;
  };
  using webrtc::neteq::PlayoutMode;
  const std::vector<Case> cases = {
      {"on target", 100, 100, 0, PlayoutMode::kNormal},
      {"200 ms above the target", 300, 300, 0, PlayoutMode::kAccelerate},
      {"far below the target", 100, 0, 0, PlayoutMode::kSlowDown},
      {"a span of target + 300 beyond the minimum", 100, 100, 28, PlayoutMode::kAccelerateFast},
  };
  for (const Case &test : cases) {
    CorePtr core = MakeCore();
    uint32_t now = 5000;
    int next_sequence = 0;
    // A steady stream where each packet has waited extra_delay_ms when it is examined.
    for (int i = 0; i <= test.buffered_packets; ++i)
      Insert(core.get(), next_sequence++, now - static_cast<uint32_t>(test.first_waited_ms));
    for (int step = 0; step < 300; ++step, now += 20) {
      if (step > 0)
        Insert(core.get(), next_sequence++, now - static_cast<uint32_t>(test.waited_ms));
      int delay = 0;
      const NetEqPacket *packet = NetEqCore_GetPacket(core.get(), true, 100, 2000, 20, now, &delay);
      if (packet != nullptr)
        NetEqCore_ReleasePacket(core.get(), packet);
    }
    EXPECT_EQ(core->playout.mode(), test.expected) << test.name;
  }
}

TEST(NetEqCoreTest, RingWrapsAndKeepsAnEighthFreeAfterRelease) {
  CorePtr core = MakeCore();
  // Fill the store with 1000-byte packets that are not played yet, then play them.
  uint32_t now = 0;
  int stored = 0;
  for (int sequence = 0; sequence < 200; ++sequence)
    stored += Insert(core.get(), sequence, now, kSsrc, 1000);
  EXPECT_LT(stored, 200); // the store filled up
  EXPECT_GT(stored, 120); // 131072 bytes hold about 127 of them
  EXPECT_EQ(core->store.dropped_for_room(), 200 - stored);
  int delay = 0;
  now = 3000;
  const NetEqPacket *packet = NetEqCore_GetPacket(core.get(), true, 100, 2000, 20, now, &delay);
  ASSERT_NE(packet, nullptr);
  NetEqCore_ReleasePacket(core.get(), packet);
  EXPECT_GE(core->store.free_words(), 4096);

  // Many rounds of insert and play wrap the ring; payloads come back intact and in order.
  int next_expected = -1;
  for (int sequence = 200; sequence < 3000; ++sequence) {
    now += 20;
    Insert(core.get(), sequence, now, kSsrc, 300 + sequence % 50);
    packet = NetEqCore_GetPacket(core.get(), true, 100, 2000, 20, now, &delay);
    if (packet == nullptr)
      continue;
    EXPECT_EQ(packet->payload()[packet->payload_length - 1],
              static_cast<uint8_t>(packet->sequence_number));
    if (next_expected >= 0) {
      EXPECT_GE(webrtc::neteq::SequenceDifference(packet->sequence_number, next_expected), 0);
    }
    next_expected = (packet->sequence_number + 1) & 0xFFFF;
    NetEqCore_ReleasePacket(core.get(), packet);
    EXPECT_GE(core->store.free_words(), 4096);
  }
  EXPECT_GE(next_expected, 2800);
}

TEST(NetEqCoreTest, JitterRaisesTheTargetAndItDecaysAfterwards) {
  CorePtr core = MakeCore();
  // Packets sent every 20 ms arrive up to 200 ms late.
  uint32_t seed = 1;
  for (int sequence = 0; sequence < 500; ++sequence) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t sent = static_cast<uint32_t>(sequence) * 20;
    const uint32_t arrival = sent + (seed >> 16) % 201;
    core->jitter.Update(arrival, static_cast<uint32_t>(sequence * 160), kClock, arrival);
  }
  const int32_t jittery_target = core->jitter.target_q9();
  EXPECT_GT(jittery_target, 150 * 512);
  EXPECT_LE(jittery_target, 1000 * 512);
  // Then steady arrivals: the target comes down by at most 200 ms per decay period.
  int32_t previous = jittery_target;
  for (int sequence = 500; sequence < 5000; ++sequence) {
    const uint32_t arrival = static_cast<uint32_t>(sequence) * 20 + 120;
    core->jitter.Update(arrival, static_cast<uint32_t>(sequence * 160), kClock, arrival);
    EXPECT_GE(core->jitter.target_q9(), previous - 200 * 512);
    previous = core->jitter.target_q9();
  }
  EXPECT_LT(core->jitter.target_q9(), jittery_target / 2);
}

} // namespace
