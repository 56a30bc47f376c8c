#include "base/async_udp_socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "base/physical_socket_server.h"
#include "base/socket_error.h"
#include "testing/fake_async_socket.h"
#include "testing/packet_recorder.h"
#include "testing/wait_until.h"

namespace talk_base {
namespace {

const SocketAddress kLoopbackAnyPort("127.0.0.1", 0);

class AsyncUDPSocketTest : public ::testing::Test {
protected:
  std::unique_ptr<AsyncUDPSocket> Bound() {
    AsyncSocket *socket = server_.CreateAsyncSocket(SocketFactory::kDatagram);
    EXPECT_EQ(socket->Bind(kLoopbackAnyPort), 0);
    return std::make_unique<AsyncUDPSocket>(socket);
  }

  PhysicalSocketServer server_;
};

TEST_F(AsyncUDPSocketTest, DatagramsOfEverySizeArriveWholeWithTheSender) {
  std::unique_ptr<AsyncUDPSocket> sender = Bound();
  std::unique_ptr<AsyncUDPSocket> receiver = Bound();
  EXPECT_EQ(sender->GetState(), AsyncPacketSocket::PACKET_BOUND);
  PacketRecorder recorder;
  recorder.Watch(receiver.get());

  // The largest is the most a UDP datagram over IPv4 carries.
  const size_t sizes[] = {0, 1, 172, 1200, 65507};
  for (size_t size : sizes) {
    const std::string payload(size, static_cast<char>('a' + size % 26));
    ASSERT_EQ(sender->SendTo(payload.data(), payload.size(), receiver->GetLocalAddress()),
              static_cast<int>(size))
        << "size " << size;
  }
  ASSERT_TRUE(WaitUntil(&server_, [&] { return recorder.packets.size() == std::size(sizes); }));
  for (size_t i = 0; i < std::size(sizes); ++i) {
    EXPECT_EQ(recorder.packets[i].data.size(), sizes[i]) << "packet " << i;
    EXPECT_EQ(recorder.packets[i].from, sender->GetLocalAddress()) << "packet " << i;
  }
}

TEST_F(AsyncUDPSocketTest, StaysUsableAfterSendingToAClosedPort) {
  std::unique_ptr<AsyncUDPSocket> socket = Bound();
  std::unique_ptr<AsyncUDPSocket> peer = Bound();
  SocketAddress closed_port;
  {
    std::unique_ptr<AsyncUDPSocket> gone = Bound();
    closed_port = gone->GetLocalAddress();
  }
  PacketRecorder recorder;
  recorder.Watch(socket.get());
  // The unreachable reply may surface as a failed read: it is dropped without a packet.
  ASSERT_EQ(socket->SendTo("lost", 4, closed_port), 4);
  ASSERT_EQ(peer->SendTo("kept", 4, socket->GetLocalAddress()), 4);
  ASSERT_TRUE(WaitUntil(&server_, [&] { return !recorder.packets.empty(); }));
  EXPECT_EQ(recorder.packets[0].data, "kept");
  EXPECT_EQ(socket->GetState(), AsyncPacketSocket::PACKET_BOUND);
}

// Echoes every packet back to its sender from a thread of its own, with its own socket server.
class EchoThread : public sigslot::has_slots {
public:
  EchoThread() {
    std::promise<SocketAddress> bound;
    std::future<SocketAddress> address = bound.get_future();
    thread_ = std::thread([this, &bound] {
      AsyncSocket *raw = server_.CreateAsyncSocket(SocketFactory::kDatagram);
      raw->Bind(kLoopbackAnyPort);
      AsyncUDPSocket socket(raw);
      socket.SignalReadPacket.connect(this, &EchoThread::OnPacket);
      bound.set_value(socket.GetLocalAddress());
      while (!stop_)
        server_.Wait(-1, true);
    });
    address_ = address.get();
  }
  ~EchoThread() {
    stop_ = true;
    server_.WakeUp();
    thread_.join();
  }
  const SocketAddress &address() const { return address_; }

private:
  void OnPacket(AsyncPacketSocket *socket, const char *data, size_t length,
                const SocketAddress &from) {
    socket->SendTo(data, length, from);
  }

  PhysicalSocketServer server_;
  std::atomic<bool> stop_{false};
  SocketAddress address_;
  std::thread thread_;
};

TEST_F(AsyncUDPSocketTest, PacketsMakeARoundTripThroughAnotherThread) {
  EchoThread echo;
  std::unique_ptr<AsyncUDPSocket> socket = Bound();
  PacketRecorder recorder;
  recorder.Watch(socket.get());
  for (size_t i = 0; i < 50; ++i) {
    const std::string payload = "packet " + std::to_string(i);
    ASSERT_EQ(socket->SendTo(payload.data(), payload.size(), echo.address()),
              static_cast<int>(payload.size()));
    ASSERT_TRUE(WaitUntil(&server_, [&] { return recorder.packets.size() == i + 1; }));
    EXPECT_EQ(recorder.packets[i].data, payload);
    EXPECT_EQ(recorder.packets[i].from, echo.address());
  }
}

TEST(AsyncUDPSocketEventTest, AFailedReadSignalsNothing) {
  auto *bottom = new FakeAsyncSocket;
  AsyncUDPSocket socket(bottom);
  PacketRecorder recorder;
  recorder.Watch(&socket);
  bottom->FireRead();
  EXPECT_TRUE(recorder.packets.empty());
  EXPECT_EQ(socket.GetError(), kSocketErrorWouldBlock);
  bottom->set_remote_address(SocketAddress("127.0.0.1", 3478));
  bottom->QueueInput("stun");
  bottom->FireRead();
  ASSERT_EQ(recorder.packets.size(), 1u);
  EXPECT_EQ(recorder.packets[0].from, SocketAddress("127.0.0.1", 3478));
}

} // namespace
} // namespace talk_base
