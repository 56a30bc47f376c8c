/*
 * Runs the packet socket factory against real loopback sockets, UDP for port ranges and TCP for a
 * listening and a connecting end. FreeRange finds ports the UDP test can count on, because fixed
 * numbers might already be taken on the machine.
 */
#include "transport/basic_packet_socket_factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/thread.h"

namespace talk_base {
namespace {

const SocketAddress kLoopback(0x7F000001, 0);

class BasicPacketSocketFactoryTest : public ::testing::Test {
protected:
  // A run of three consecutive free UDP ports.
  int FreeRange() {
    // A base near the top of the port space, or a neighbour already in use, costs one attempt; the
    // system then picks a new base.
    for (int attempt = 0; attempt < 20; ++attempt) {
      std::unique_ptr<AsyncPacketSocket> probe(factory_.CreateUdpSocket(kLoopback, 0, 0));
      const int base = probe->GetLocalAddress().port();
      // Releases the port, which the loop below binds again as the first of the three.
      probe.reset();
      // Ports end at 65535: a base of 65534 would need 65536, so it is passed over.
      if (base + 2 > 65535)
        continue;
      std::vector<std::unique_ptr<AsyncPacketSocket>> held;
      for (int port = base; port <= base + 2; ++port)
        held.emplace_back(factory_.CreateUdpSocket(kLoopback, port, port));
      bool all = true;
      for (auto &socket : held)
        all = all && socket;
      if (all)
        return base;
    }
    // Marks the test failed without ending it, so the caller still receives 0.
    ADD_FAILURE() << "no free port range";
    return 0;
  }

  // Declared before factory_, which takes its address.
  AutoThread thread_;
  BasicPacketSocketFactory factory_{&thread_};
};

TEST_F(BasicPacketSocketFactoryTest, UdpBindsWithinTheRange) {
  std::unique_ptr<AsyncPacketSocket> any(factory_.CreateUdpSocket(kLoopback, 0, 0));
  ASSERT_TRUE(any);
  EXPECT_NE(any->GetLocalAddress().port(), 0);
  EXPECT_EQ(any->GetState(), AsyncPacketSocket::PACKET_BOUND);

  const int base = FreeRange();
  std::unique_ptr<AsyncPacketSocket> first(factory_.CreateUdpSocket(kLoopback, base, base));
  std::unique_ptr<AsyncPacketSocket> second(
      factory_.CreateUdpSocket(kLoopback, base + 1, base + 1));
  ASSERT_TRUE(first && second);
  // base and base + 1 are held by the two sockets above, so the search has to move on to base + 2.
  std::unique_ptr<AsyncPacketSocket> third(factory_.CreateUdpSocket(kLoopback, base, base + 2));
  ASSERT_TRUE(third);
  EXPECT_EQ(third->GetLocalAddress().port(), base + 2);
  EXPECT_EQ(factory_.CreateUdpSocket(kLoopback, base, base + 2), nullptr) << "range used up";
  EXPECT_EQ(factory_.CreateUdpSocket(kLoopback, base + 2, base), nullptr) << "minimum > maximum";
}

TEST_F(BasicPacketSocketFactoryTest, TcpListensAndConnects) {
  std::unique_ptr<AsyncPacketSocket> server(factory_.CreateServerTcpSocket(kLoopback, 0, 0, false));
  ASSERT_TRUE(server);
  EXPECT_EQ(server->GetState(), AsyncPacketSocket::PACKET_BOUND);
  std::unique_ptr<AsyncPacketSocket> client(factory_.CreateClientTcpSocket(
      kLoopback, server->GetLocalAddress(), ProxyInfo(), "agent", false));
  ASSERT_TRUE(client);
  // The connection is not waited for, so the check accepts any state but closed.
  EXPECT_NE(client->GetState(), AsyncPacketSocket::PACKET_CLOSED);
}

} // namespace
} // namespace talk_base
