#include "base/icmp_echo.h"

#include <gtest/gtest.h>

namespace talk_base {
namespace {

constexpr uint32_t kLoopback = 0x7F000001;

TEST(IcmpEchoTest, ReplyRoom) {
  EXPECT_EQ(1512u, IcmpEcho::ReplySize(1472));
  EXPECT_EQ(48u, IcmpEcho::ReplySize(4));
  EXPECT_EQ(48u, IcmpEcho::ReplySize(0));
}

TEST(IcmpEchoTest, PingsLoopback) {
  IcmpEcho echo;
  if (!echo.IsValid()) {
    // Without the ICMP datagram socket the pinger refuses to send at all.
    EXPECT_EQ(IcmpEcho::PING_FAIL, echo.Ping(kLoopback, 56, 1000, 64, true));
    GTEST_SKIP() << "ICMP datagram sockets are not allowed here (net.ipv4.ping_group_range)";
  }
  struct Case {
    uint32_t data_size;
    bool allow_fragments;
    IcmpEcho::PingResult result;
  } cases[] = {
      {56, true, IcmpEcho::PING_SUCCESS},       {0, false, IcmpEcho::PING_SUCCESS},
      {1472, false, IcmpEcho::PING_SUCCESS},    {65507, false, IcmpEcho::PING_SUCCESS},
      {65508, false, IcmpEcho::PING_TOO_LARGE},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.result, echo.Ping(kLoopback, c.data_size, 5000, 64, c.allow_fragments))
        << c.data_size;
  }
}

} // namespace
} // namespace talk_base
