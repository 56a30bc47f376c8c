// Two packet-size probers talking through a link that drops datagrams above a size.
#include "rtp_rtcp/size_prober.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "rtp_rtcp/rtp_utility.h"

namespace webrtc {
namespace {

struct Probers {
  Probers() : ours(SizeProber_Create()), theirs(SizeProber_Create()) {
    SizeProber_SetEnabled(ours, true);
  }
  ~Probers() {
    SizeProber_Free(ours);
    SizeProber_Free(theirs);
  }
  // A probe from us, written to `message`, that the peer receives and acknowledges at once: its
  // size, or 0 when none was due.
  uint16_t ProbeAndAnswer(uint32_t now, uint8_t *message, size_t capacity) {
    size_t length = 0;
    if (!SizeProber_MakeProbe(ours, now, message, capacity, &length))
      return 0;
    SizeProber_OnMessage(theirs, message, length);
    uint8_t ack[16];
    if (SizeProber_MakeAck(theirs, now, ack, sizeof(ack), &length))
      SizeProber_OnMessage(ours, ack, length);
    return LoadBigEndian16(message + 4);
  }

  SizeProber *ours;
  SizeProber *theirs;
};

// The size of the probe in a message.
uint16_t ProbeSize(const uint8_t *message) { return LoadBigEndian16(message + 4); }

TEST(SizeProberTest, LadderOfConfirmedSizes) {
  Probers probers;
  uint8_t message[1500];
  size_t length = 0;
  std::vector<uint16_t> sizes;
  uint32_t now = 1000;
  for (int round = 0; round < 6; ++round, now += 600) {
    ASSERT_TRUE(SizeProber_MakeProbe(probers.ours, now, message, sizeof(message), &length))
        << round;
    EXPECT_EQ(length, ProbeSize(message) + 9u);
    sizes.push_back(ProbeSize(message));
    SizeProber_OnMessage(probers.theirs, message, length);
    ASSERT_TRUE(SizeProber_MakeAck(probers.theirs, now, message, sizeof(message), &length));
    SizeProber_OnMessage(probers.ours, message, length);
    EXPECT_EQ(SizeProber_ConfirmedSize(probers.ours), sizes.back());
  }
  EXPECT_EQ(sizes, std::vector<uint16_t>({480, 680, 880, 980, 1030, 1080}));
  // Once per retry interval (500 ms) at most.
  EXPECT_TRUE(SizeProber_MakeProbe(probers.ours, now, message, sizeof(message), &length));
  EXPECT_FALSE(SizeProber_MakeProbe(probers.ours, now + 499, message, sizeof(message), &length));
  SizeProber_SetEnabled(probers.ours, false);
  EXPECT_FALSE(SizeProber_MakeProbe(probers.ours, now + 5000, message, sizeof(message), &length));
}

TEST(SizeProberTest, UnansweredSizeBacksOffNotBelowTheConfirmedOne) {
  Probers probers;
  uint8_t message[1500];
  size_t length = 0;
  // Confirm 480.
  ASSERT_TRUE(SizeProber_MakeProbe(probers.ours, 1000, message, sizeof(message), &length));
  SizeProber_OnMessage(probers.theirs, message, length);
  ASSERT_TRUE(SizeProber_MakeAck(probers.theirs, 1000, message, sizeof(message), &length));
  SizeProber_OnMessage(probers.ours, message, length);
  // 680 three times unanswered, then 680 - 300 = 380 would be below 480: 480.
  std::vector<std::pair<uint16_t, uint8_t>> probes;
  for (uint32_t now = 1500; now <= 3000; now += 500) {
    ASSERT_TRUE(SizeProber_MakeProbe(probers.ours, now, message, sizeof(message), &length)) << now;
    probes.push_back({ProbeSize(message), message[6]});
  }
  EXPECT_EQ(probes,
            (std::vector<std::pair<uint16_t, uint8_t>>{{680, 1}, {680, 2}, {680, 3}, {480, 1}}));
  // The retry interval doubled to 1000 ms.
  EXPECT_FALSE(SizeProber_MakeProbe(probers.ours, 3999, message, sizeof(message), &length));
  EXPECT_TRUE(SizeProber_MakeProbe(probers.ours, 4000, message, sizeof(message), &length));
  EXPECT_EQ(ProbeSize(message), 680); // a fresh entry
}

TEST(SizeProberTest, AcknowledgementConfirmsOnlyProbedSizesAndIsBounded) {
  Probers probers;
  uint8_t message[1500];
  size_t length = 0;
  // The peer confirms 480, 680, 880 and 980.
  uint32_t now = 1000;
  for (; SizeProber_ConfirmedSize(probers.ours) < 980; now += 500)
    ASSERT_NE(probers.ProbeAndAnswer(now, message, sizeof(message)), 0) << now;
  ASSERT_EQ(SizeProber_ConfirmedSize(probers.ours), 980);
  struct Case {
    const char *name;
    std::vector<uint8_t> message;
  } ignored[] = {
      {"5 bytes", {0, 0, 0x40, 0, 0}},
      {"size field past the message", {0, 0, 0x40, 0, 0, 10, 0x05, 0xDC}},
      {"size field 1372", {0, 0, 0x40, 0, 0x05, 0x5C, 0x05, 0x50}},
      {"acknowledged size over 1372", {0, 0, 0x40, 0, 0, 8, 0x05, 0x5D}},
      {"1372, never probed", {0, 0, 0x40, 0, 0, 8, 0x05, 0x5C}},
      {"1030, not probed yet", {0, 0, 0x40, 0, 0, 8, 0x04, 0x06}},
  };
  for (const Case &c : ignored) {
    SizeProber_OnMessage(probers.ours, c.message.data(), c.message.size());
    EXPECT_EQ(SizeProber_ConfirmedSize(probers.ours), 980) << c.name;
  }
  // Once 1030 went out, the same acknowledgement confirms it.
  ASSERT_TRUE(SizeProber_MakeProbe(probers.ours, now, message, sizeof(message), &length));
  ASSERT_EQ(ProbeSize(message), 1030);
  const Case &ack_1030 = ignored[5];
  SizeProber_OnMessage(probers.ours, ack_1030.message.data(), ack_1030.message.size());
  EXPECT_EQ(SizeProber_ConfirmedSize(probers.ours), 1030);
  // A reset forgets what was probed.
  SizeProber_Reset(probers.ours);
  SizeProber_OnMessage(probers.ours, ack_1030.message.data(), ack_1030.message.size());
  EXPECT_EQ(SizeProber_ConfirmedSize(probers.ours), 0);

  // Far more waiting probes than one acknowledgement holds: 247 sizes at most.
  uint8_t probe[] = {0, 0, 0x80, 0, 0, 6, 1, 0, 0, 1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 300; ++i)
    SizeProber_OnMessage(probers.theirs, probe, sizeof(probe));
  ASSERT_TRUE(SizeProber_MakeAck(probers.theirs, 100, message, sizeof(message), &length));
  EXPECT_EQ(length, 6u + 2 * 247);
  EXPECT_LE(length, 500u);
  EXPECT_FALSE(
      SizeProber_MakeAck(probers.theirs, 149, message, sizeof(message), &length)); // 50 ms apart
  ASSERT_TRUE(SizeProber_MakeAck(probers.theirs, 150, message, sizeof(message), &length));
  EXPECT_EQ(length, 6u + 2 * 53);
}

// The ladder stops where the next probe's message would not fit the caller's buffer or a peer's
// prober (1372 bytes): no probe is written past the buffer, nor made beyond the top.
TEST(SizeProberTest, LadderStopsAtWhatTheBufferAndThePeerTake) {
  struct Case {
    size_t capacity;
    uint16_t top; // the largest probe made; 0: none
  } cases[] = {{1400, 1330}, {1372, 1330}, {1000, 980}, {989, 980},
               {988, 880},   {489, 480},   {488, 0},    {0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.capacity);
    Probers probers;
    std::vector<uint8_t> message(1500, 0xEE);
    uint16_t largest = 0;
    for (uint32_t now = 1000; now < 120000; now += 100) {
      const uint16_t size = probers.ProbeAndAnswer(now, message.data(), c.capacity);
      if (size == 0)
        continue;
      largest = std::max(largest, size);
      ASSERT_EQ(std::count(message.begin() + c.capacity, message.end(), 0xEE),
                static_cast<long>(message.size() - c.capacity))
          << "a probe was written past the buffer";
    }
    EXPECT_EQ(largest, c.top);
    EXPECT_EQ(SizeProber_ConfirmedSize(probers.ours), c.top);
  }
  // An acknowledgement takes as many sizes as its buffer holds; the rest wait for the next.
  Probers probers;
  uint8_t probe[] = {0, 0, 0x80, 0, 0, 6, 1, 0, 0, 1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 3; ++i)
    SizeProber_OnMessage(probers.theirs, probe, sizeof(probe));
  uint8_t ack[11];
  size_t length = 0;
  EXPECT_FALSE(SizeProber_MakeAck(probers.theirs, 100, ack, 7, &length));
  ASSERT_TRUE(SizeProber_MakeAck(probers.theirs, 100, ack, sizeof(ack), &length));
  EXPECT_EQ(length, 10u);
  ASSERT_TRUE(SizeProber_MakeAck(probers.theirs, 150, ack, sizeof(ack), &length));
  EXPECT_EQ(length, 8u);
}

// The largest ladder size whose probe datagram (data padded to a word, APP header 12, IP and UDP
// 28) a link passes; without a limit the ladder stops at 1330, since the probe of 1380 has 1389
// bytes of data: more than the receiving prober takes (1372) and than one APP packet carries.
TEST(SizeProberTest, SettlesOnWhatTheLinkCarries) {
  struct Case {
    size_t link_limit;
    uint16_t settles_on;
  } cases[] = {{600, 480}, {1100, 1030}, {1380, 1330}, {100000, 1330}};
  for (const Case &c : cases) {
    Probers probers;
    uint8_t message[1500];
    size_t length = 0;
    for (uint32_t now = 1000; now < 120000; now += 100) {
      if (SizeProber_MakeProbe(probers.ours, now, message, sizeof(message), &length)) {
        const size_t datagram = ((length + 3) & ~size_t{3}) + 12 + 28;
        if (datagram <= c.link_limit)
          SizeProber_OnMessage(probers.theirs, message, length);
      }
      if (SizeProber_MakeAck(probers.theirs, now, message, sizeof(message), &length))
        SizeProber_OnMessage(probers.ours, message, length);
    }
    EXPECT_EQ(SizeProber_ConfirmedSize(probers.ours), c.settles_on) << c.link_limit;
  }
}

} // namespace
} // namespace webrtc
