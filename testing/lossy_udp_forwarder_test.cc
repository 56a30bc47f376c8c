// The lossy path between a client and a server socket of the test: datagrams go there and their
// answers come back through the client's own upstream socket, or are dropped and counted.
#include "testing/lossy_udp_forwarder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace talk_base {
namespace {

// A UDP socket on 127.0.0.1 at a free port, closed with the object.
struct LoopbackSocket {
  LoopbackSocket() {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(local);
    bind(fd, reinterpret_cast<sockaddr *>(&local), size);
    getsockname(fd, reinterpret_cast<sockaddr *>(&local), &size);
    port = ntohs(local.sin_port);
  }
  ~LoopbackSocket() { close(fd); }

  void SendTo(uint16_t to_port, const std::string &bytes) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(to_port);
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to));
  }
  // The next datagram within `timeout_ms`, with its sender's port; empty when none came.
  std::string Receive(int timeout_ms, uint16_t *from_port = nullptr) const {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, timeout_ms) <= 0)
      return std::string();
    char buffer[2048];
    sockaddr_in from{};
    socklen_t size = sizeof(from);
    const ssize_t got =
        recvfrom(fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(&from), &size);
    if (from_port)
      *from_port = ntohs(from.sin_port);
    return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
  }

  int fd = -1;
  uint16_t port = 0;
};

TEST(LossyUdpForwarderTest, ForwardsBothWaysOrDropsAndCounts) {
  struct Case {
    const char *name;
    double loss;
    bool arrives;
  } cases[] = {{"no loss", 0, true}, {"all lost", 1, false}};
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    LoopbackSocket server, client;
    LossyUdpForwarder forwarder("127.0.0.1", server.port, test.loss, 20, 1);
    std::string reason;
    ASSERT_TRUE(forwarder.Start(&reason)) << reason;
    client.SendTo(forwarder.port(), "ping");
    uint16_t upstream_port = 0;
    const std::string got = server.Receive(test.arrives ? 5000 : 200, &upstream_port);
    EXPECT_EQ(test.arrives ? "ping" : "", got);
    if (!test.arrives) {
      EXPECT_EQ(1u, forwarder.dropped());
      continue;
    }
    server.SendTo(upstream_port, "pong");
    uint16_t answer_port = 0;
    EXPECT_EQ("pong", client.Receive(5000, &answer_port));
    EXPECT_EQ(forwarder.port(), answer_port);
    EXPECT_EQ(2u, forwarder.forwarded());
    EXPECT_EQ(std::vector<std::string>({"ping", "pong"}), forwarder.Kept());
  }
}

} // namespace
} // namespace talk_base
