#include "libvoip/voip2/peer_id.h"

#include <gtest/gtest.h>

#include <vector>

namespace voip2 {
namespace {

TEST(PeerIdTest, KindsFromText) {
  struct Case {
    std::string id;
    bool mask, pstn, group_chat;
    std::string number;
  } cases[] = {
      {"@Lumo", true, false, false, "@Lumo"},
      {"x@Lumo", false, false, false, "x@Lumo"}, // only the whole id is the mask peer
      {"@Lumo2", false, false, false, "@Lumo2"},
      {"+4912345@pstn", false, true, false, "+4912345"},
      {"123@pstn@pstn", false, true, false, "123"},
      {"@pstn", false, true, false, ""},
      {"42@chat.gorsa", false, false, true, "42@chat.gorsa"},
      {"alice@example.org", false, false, false, "alice@example.org"},
      {"", false, false, false, ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(IsMaskPeer(c.id), c.mask) << c.id;
    EXPECT_EQ(IsPstnPeer(c.id), c.pstn) << c.id;
    EXPECT_EQ(IsGroupChatPeer(c.id), c.group_chat) << c.id;
    EXPECT_EQ(PstnNumber(c.id), c.number) << c.id;
  }
}

TEST(PeerIdTest, EarlyMediaPackets) {
  struct Case {
    std::vector<unsigned char> bytes;
    bool early;
  } cases[] = {
      {{}, true},
      {{0x80}, true},             // too short to be RTCP
      {{0x80, 0x00}, true},       // RTP payload type 0
      {{0x80, 0xC8}, false},      // RTCP sender report (masked 72)
      {{0x80, 0xC9}, false},      // receiver report
      {{0x80, 0xC5}, true},       // masked 69 counts as media
      {{0x80, 0x40}, false},      // 64: lowest RTCP-looking value
      {{0x80, 0x5F}, false},      // 95: highest
      {{0x80, 0x60}, true},       // 96: dynamic RTP payload
      {{0x80, 0xE0, 0x01}, true}, // marker bit with payload type 96
  };
  for (const Case &c : cases) {
    const std::string name = c.bytes.size() > 1 ? std::to_string(c.bytes[1]) : "short";
    EXPECT_EQ(IsEarlyMediaPacket(c.bytes.data(), c.bytes.size()), c.early) << name;
  }
}

} // namespace
} // namespace voip2
