// Two packet-size probers talking through a link that drops datagrams above a size.
#include "rtp_rtcp/size_prober.h"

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
    ASSERT_TRUE(SizeProber_MakeProbe(probers.ours, now, message, &length)) << round;
    EXPECT_EQ(length, ProbeSize(message) + 9u);
    sizes.push_back(ProbeSize(message));
    SizeProber_OnMessage(probers.theirs, message, length);
    ASSERT_TRUE(SizeProber_MakeAck(probers.theirs, now, message, &length));
    SizeProber_OnMessage(probers.ours, message, length);
    EXPECT_EQ(SizeProber_ConfirmedSize(probers.ours), sizes.back());
  }
  EXPECT_EQ(sizes, std::vector<uint16_t>({480, 680, 880, 980, 1030, 1080}));
  // Once per retry interval (500 ms) at most.
  EXPECT_TRUE(SizeProber_MakeProbe(probers.ours, now, message, &length));
  EXPECT_FALSE(SizeProber_MakeProbe(probers.ours, now + 499, message, &length));
  SizeProber_SetEnabled(probers.ours, false);
  EXPECT_FALSE(SizeProber_MakeProbe(probers.ours, now + 5000, message, &length));
}

TEST(SizeProberTest, UnansweredSizeBacksOffNotBelowTheConfirmedOne) {
  Probers probers;
  uint8_t message[1500];
  size_t length = 0;
  // Confirm 480.
  ASSERT_TRUE(SizeProber_MakeProbe(probers.ours, 1000, message, &length));
  SizeProber_OnMessage(probers.theirs, message, length);
  ASSERT_TRUE(SizeProber_MakeAck(probers.theirs, 1000, message, &length));
  SizeProber_OnMessage(probers.ours, message, length);
  // 680 three times unanswered, then 680 - 300 = 380 would be below 480: 480.
  std::vector<std::pair<uint16_t, uint8_t>> probes;
  for (uint32_t now = 1500; now <= 3000; now += 500) {
    ASSERT_TRUE(SizeProber_MakeProbe(probers.ours, now, message, &length)) << now;
    probes.push_back({ProbeSize(message), message[6]});
  }
  EXPECT_EQ(probes,
            (std::vector<std::pair<uint16_t, uint8_t>>{{680, 1}, {680, 2}, {680, 3}, {480, 1}}));
  // The retry interval doubled to 1000 ms.
  EXPECT_FALSE(SizeProber_MakeProbe(probers.ours, 3999, message, &length));
  EXPECT_TRUE(SizeProber_MakeProbe(probers.ours, 4000, message, &length));
  EXPECT_EQ(ProbeSize(message), 680); // a fresh entry
}

TEST(SizeProberTest, AcknowledgementRemovesSmallerProbesAndIsBounded) {
  Probers probers;
  // Acknowledge 1030 directly: it becomes the confirmed size.
  uint8_t ack[] = {0, 0, 0x40, 0, 0, 8, 0x04, 0x06};
  SizeProber_OnMessage(probers.ours, ack, sizeof(ack));
  EXPECT_EQ(SizeProber_ConfirmedSize(probers.ours), 1030);
  struct Case {
    const char *name;
    std::vector<uint8_t> message;
  } ignored[] = {
      {"5 bytes", {0, 0, 0x40, 0, 0}},
      {"size field past the message", {0, 0, 0x40, 0, 0, 10, 0x05, 0xDC}},
      {"size field 1372", {0, 0, 0x40, 0, 0x05, 0x5C, 0x05, 0x50}},
      {"acknowledged size over 1372", {0, 0, 0x40, 0, 0, 8, 0x05, 0x5D}},
  };
  for (const Case &c : ignored) {
    SizeProber_OnMessage(probers.ours, c.message.data(), c.message.size());
    EXPECT_EQ(SizeProber_ConfirmedSize(probers.ours), 1030) << c.name;
  }
  // Far more waiting probes than one acknowledgement holds: 247 sizes at most.
  uint8_t probe[] = {0, 0, 0x80, 0, 0, 6, 1, 0, 0, 1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 300; ++i)
    SizeProber_OnMessage(probers.theirs, probe, sizeof(probe));
  uint8_t message[600];
  size_t length = 0;
  ASSERT_TRUE(SizeProber_MakeAck(probers.theirs, 100, message, &length));
  EXPECT_EQ(length, 6u + 2 * 247);
  EXPECT_LE(length, 500u);
  EXPECT_FALSE(SizeProber_MakeAck(probers.theirs, 149, message, &length)); // 50 ms apart
  ASSERT_TRUE(SizeProber_MakeAck(probers.theirs, 150, message, &length));
  EXPECT_EQ(length, 6u + 2 * 53);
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
      if (SizeProber_MakeProbe(probers.ours, now, message, &length)) {
        const size_t datagram = ((length + 3) & ~size_t{3}) + 12 + 28;
        if (datagram <= c.link_limit)
          SizeProber_OnMessage(probers.theirs, message, length);
      }
      if (SizeProber_MakeAck(probers.theirs, now, message, &length))
        SizeProber_OnMessage(probers.ours, message, length);
    }
    EXPECT_EQ(SizeProber_ConfirmedSize(probers.ours), c.settles_on) << c.link_limit;
  }
}

} // namespace
} // namespace webrtc
