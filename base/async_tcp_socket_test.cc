#include "base/async_tcp_socket.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/physical_socket_server.h"
#include "base/socket_error.h"
#include "testing/fake_async_socket.h"
#include "testing/packet_recorder.h"
#include "testing/socket_event_recorder.h"
#include "testing/wait_until.h"

namespace talk_base {
namespace {

const SocketAddress kLoopbackAnyPort("127.0.0.1", 0);

std::string Frame(const std::string &payload) {
  std::string frame;
  frame += static_cast<char>(payload.size() >> 8);
  frame += static_cast<char>(payload.size() & 0xFF);
  return frame + payload;
}

// A payload whose bytes tell where they belong, so that a corrupted stream shows.
std::string Pattern(size_t size, int seed) {
  std::string payload(size, '\0');
  for (size_t i = 0; i < size; ++i)
    payload[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return payload;
}

// Takes over every connection a listening packet socket reports.
class ConnectionTaker : public sigslot::has_slots {
public:
  explicit ConnectionTaker(AsyncPacketSocket *listener) {
    listener->SignalNewConnection.connect(this, &ConnectionTaker::OnNewConnection);
  }
  void OnNewConnection(AsyncPacketSocket *, AsyncPacketSocket *connection) {
    recorder.Watch(connection);
    connections.emplace_back(connection);
  }

  std::vector<std::unique_ptr<AsyncPacketSocket>> connections;
  PacketRecorder recorder;
};

class AsyncTCPSocketTest : public ::testing::Test {
protected:
  void SetUp() override {
    AsyncSocket *socket = server_.CreateAsyncSocket(SocketFactory::kStream);
    ASSERT_EQ(socket->Bind(kLoopbackAnyPort), 0);
    listener_ = std::make_unique<AsyncTCPSocket>(socket, true);
    taker_ = std::make_unique<ConnectionTaker>(listener_.get());
  }

  // A packet client connected to the listener; its accepted end is taker_->connections[0].
  std::unique_ptr<AsyncTCPSocket> ConnectClient(PacketRecorder *recorder) {
    AsyncSocket *socket = server_.CreateAsyncSocket(SocketFactory::kStream);
    EXPECT_EQ(socket->Connect(listener_->GetLocalAddress()), 0);
    auto client = std::make_unique<AsyncTCPSocket>(socket, false);
    recorder->Watch(client.get());
    EXPECT_EQ(client->GetState(), AsyncPacketSocket::PACKET_CONNECTING);
    EXPECT_TRUE(WaitUntil(
        &server_, [&] { return recorder->connects == 1 && taker_->connections.size() == 1; }));
    return client;
  }

  // A plain stream socket connected to the listener, for writing raw frames.
  std::unique_ptr<AsyncSocket> ConnectRaw() {
    std::unique_ptr<AsyncSocket> raw(server_.CreateAsyncSocket(SocketFactory::kStream));
    SocketEventRecorder recorder;
    recorder.Watch(raw.get());
    EXPECT_EQ(raw->Connect(listener_->GetLocalAddress()), 0);
    EXPECT_TRUE(WaitUntil(
        &server_, [&] { return recorder.connects == 1 && taker_->connections.size() == 1; }));
    return raw;
  }

  PhysicalSocketServer server_;
  std::unique_ptr<AsyncTCPSocket> listener_;
  std::unique_ptr<ConnectionTaker> taker_;
};

TEST_F(AsyncTCPSocketTest, PacketsCrossALoopbackConnectionBothWays) {
  EXPECT_EQ(listener_->GetState(), AsyncPacketSocket::PACKET_BOUND);
  PacketRecorder client_recorder;
  std::unique_ptr<AsyncTCPSocket> client = ConnectClient(&client_recorder);
  AsyncPacketSocket *accepted = taker_->connections[0].get();
  EXPECT_EQ(client->GetState(), AsyncPacketSocket::PACKET_CONNECTED);
  EXPECT_EQ(accepted->GetState(), AsyncPacketSocket::PACKET_CONNECTED);
  EXPECT_EQ(accepted->GetRemoteAddress(), client->GetLocalAddress());

  // Sizes from the empty packet to the largest, whose length bytes are 0xFF 0xFF.
  const size_t sizes[] = {0, 1, 3, 1400, 20000, AsyncTCPSocket::kMaxPacketSize};
  for (size_t i = 0; i < std::size(sizes); ++i) {
    const std::string payload = Pattern(sizes[i], static_cast<int>(i));
    ASSERT_EQ(client->Send(payload.data(), payload.size()), static_cast<int>(sizes[i]))
        << "size " << sizes[i];
    // One frame is pending at a time: let it reach the peer before the next.
    ASSERT_TRUE(WaitUntil(&server_, [&] { return taker_->recorder.packets.size() == i + 1; }))
        << "size " << sizes[i];
    EXPECT_EQ(taker_->recorder.packets[i].data, payload) << "size " << sizes[i];
    EXPECT_EQ(taker_->recorder.packets[i].from, client->GetLocalAddress());
  }

  ASSERT_EQ(accepted->SendTo("reply", 5, client->GetLocalAddress()), 5);
  ASSERT_TRUE(WaitUntil(&server_, [&] { return client_recorder.packets.size() == 1; }));
  EXPECT_EQ(client_recorder.packets[0].data, "reply");

  client->Close();
  EXPECT_EQ(client->GetState(), AsyncPacketSocket::PACKET_CLOSED);
  ASSERT_TRUE(WaitUntil(&server_, [&] { return taker_->recorder.closes == 1; }));
  EXPECT_EQ(taker_->recorder.close_error, 0);
}

TEST_F(AsyncTCPSocketTest, OversizeAndMisaddressedSendsAreRefused) {
  PacketRecorder client_recorder;
  std::unique_ptr<AsyncTCPSocket> client = ConnectClient(&client_recorder);
  const std::string too_big(AsyncTCPSocket::kMaxPacketSize + 1, 'x');
  EXPECT_EQ(client->Send(too_big.data(), too_big.size()), -1);
  EXPECT_EQ(client->GetError(), kSocketErrorMessageSize);
  EXPECT_EQ(client->SendTo("x", 1, SocketAddress("127.0.0.1", 1)), -1);
  EXPECT_EQ(client->GetError(), kSocketErrorNotConnected);
  // Neither reached the wire: the next packet is the first the peer sees.
  ASSERT_EQ(client->SendTo("ok", 2, listener_->GetLocalAddress()), 2);
  ASSERT_TRUE(WaitUntil(&server_, [&] { return !taker_->recorder.packets.empty(); }));
  EXPECT_EQ(taker_->recorder.packets[0].data, "ok");
}

TEST_F(AsyncTCPSocketTest, ARefusedConnectionClosesWithItsError) {
  SocketAddress closed_port = listener_->GetLocalAddress();
  listener_.reset();
  AsyncSocket *socket = server_.CreateAsyncSocket(SocketFactory::kStream);
  ASSERT_EQ(socket->Connect(closed_port), 0);
  AsyncTCPSocket client(socket, false);
  PacketRecorder recorder;
  recorder.Watch(&client);
  ASSERT_TRUE(WaitUntil(&server_, [&] { return recorder.closes == 1; }));
  EXPECT_EQ(recorder.close_error, kSocketErrorConnectionRefused);
  EXPECT_EQ(recorder.connects, 0);
  EXPECT_EQ(client.GetState(), AsyncPacketSocket::PACKET_CLOSED);
}

TEST_F(AsyncTCPSocketTest, SeveralRawFramesInOneWriteArriveInOrder) {
  std::unique_ptr<AsyncSocket> raw = ConnectRaw();
  const std::string stream = Frame("abc") + Frame("defgh") + Frame("") + Frame("z");
  ASSERT_EQ(raw->Send(stream.data(), stream.size()), static_cast<int>(stream.size()));
  ASSERT_TRUE(WaitUntil(&server_, [&] { return taker_->recorder.packets.size() == 4; }));
  const std::vector<std::string> expected = {"abc", "defgh", "", "z"};
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(taker_->recorder.packets[i].data, expected[i]) << "packet " << i;
}

TEST_F(AsyncTCPSocketTest, APeerClosingMidFrameSignalsNoPartialPacket) {
  std::unique_ptr<AsyncSocket> raw = ConnectRaw();
  const std::string stream = Frame("whole") + Frame(std::string(100, 'p')).substr(0, 50);
  ASSERT_EQ(raw->Send(stream.data(), stream.size()), static_cast<int>(stream.size()));
  raw->Close();
  ASSERT_TRUE(WaitUntil(&server_, [&] { return taker_->recorder.closes == 1; }));
  ASSERT_EQ(taker_->recorder.packets.size(), 1u);
  EXPECT_EQ(taker_->recorder.packets[0].data, "whole");
  EXPECT_EQ(taker_->recorder.close_error, 0);
}

TEST_F(AsyncTCPSocketTest, DataWaitingOnAnAcceptedConnectionIsReadWithTheAccept) {
  // A blocking client: connected and its frame sent before the server waits at all.
  std::unique_ptr<Socket> raw(server_.CreateSocket(SocketFactory::kStream));
  ASSERT_EQ(raw->Connect(listener_->GetLocalAddress()), 0);
  const std::string frame = Frame("early");
  ASSERT_EQ(raw->Send(frame.data(), frame.size()), static_cast<int>(frame.size()));
  ASSERT_TRUE(WaitUntil(&server_, [&] { return taker_->connections.size() == 1; }));
  // The wait that reported the connection also delivered the packet.
  ASSERT_EQ(taker_->recorder.packets.size(), 1u);
  EXPECT_EQ(taker_->recorder.packets[0].data, "early");
}

TEST_F(AsyncTCPSocketTest, AStalledPeerLosesRefusedPacketsButNeverGetsACorruptStream) {
  PacketRecorder client_recorder;
  std::unique_ptr<AsyncTCPSocket> client = ConnectClient(&client_recorder);
  AsyncPacketSocket *accepted = taker_->connections[0].get();
  // Stall the reader so that the kernel buffers fill up.
  accepted->SignalReadPacket.disconnect_all();
  std::vector<std::string> taken;
  int refused = 0;
  for (int i = 0; i < 1000 && refused < 3; ++i) {
    const std::string payload = Pattern(AsyncTCPSocket::kMaxPacketSize, i);
    const int result = client->Send(payload.data(), payload.size());
    if (result == static_cast<int>(payload.size())) {
      taken.push_back(payload);
    } else {
      ASSERT_EQ(result, -1);
      EXPECT_EQ(client->GetError(), kSocketErrorWouldBlock);
      ++refused;
    }
  }
  ASSERT_EQ(refused, 3) << "the kernel never pushed back";
  EXPECT_EQ(client->dropped_packets(), 3u);

  // Once the peer reads again, the half-written frame completes through write events.
  taker_->recorder.Watch(accepted);
  ASSERT_TRUE(WaitUntil(&server_, [&] { return taker_->recorder.packets.size() == taken.size(); }));
  for (size_t i = 0; i < taken.size(); ++i)
    ASSERT_EQ(taker_->recorder.packets[i].data, taken[i]) << "packet " << i;
}

// Frames fed through a fake stream socket in the chunks a test chooses.
TEST(AsyncTCPSocketFramingTest, FramesAreDeliveredWholeHoweverTheyArrive) {
  const std::string largest = Pattern(AsyncTCPSocket::kMaxPacketSize, 1);
  std::vector<std::string> largest_in_pieces;
  const std::string largest_frame = Frame(largest);
  for (size_t at = 0; at < largest_frame.size(); at += 1000)
    largest_in_pieces.push_back(largest_frame.substr(at, 1000));
  std::vector<std::string> byte_at_a_time;
  for (char byte : Frame("abc") + Frame("") + Frame("z"))
    byte_at_a_time.emplace_back(1, byte);

  struct Case {
    const char *name;
    std::vector<std::string> chunks;
    std::vector<std::string> packets;
  };
  const Case cases[] = {
      {"two frames in one read", {Frame("abc") + Frame("defgh")}, {"abc", "defgh"}},
      {"one byte at a time", byte_at_a_time, {"abc", "", "z"}},
      {"length and part of the payload first", {Frame("defgh").substr(0, 4), "fgh"}, {"defgh"}},
      {"largest frame in pieces", largest_in_pieces, {largest}},
      {"largest frame in one read", {largest_frame + Frame("after")}, {largest, "after"}},
      {"incomplete frame at the end", {Frame("ok") + Frame("abcd").substr(0, 4)}, {"ok"}},
  };
  for (const Case &c : cases) {
    auto *bottom = new FakeAsyncSocket;
    bottom->set_state(Socket::CS_CONNECTED);
    bottom->set_remote_address(SocketAddress("127.0.0.1", 443));
    AsyncTCPSocket socket(bottom, false);
    PacketRecorder recorder;
    recorder.Watch(&socket);
    for (const std::string &chunk : c.chunks) {
      bottom->QueueInput(chunk);
      // Readiness stays while bytes are left, as with a real socket.
      while (!bottom->input_empty())
        bottom->FireRead();
    }
    ASSERT_EQ(recorder.packets.size(), c.packets.size()) << c.name;
    for (size_t i = 0; i < c.packets.size(); ++i) {
      EXPECT_EQ(recorder.packets[i].data, c.packets[i]) << c.name << ", packet " << i;
      EXPECT_EQ(recorder.packets[i].from, SocketAddress("127.0.0.1", 443)) << c.name;
    }
  }
}

TEST(AsyncTCPSocketFramingTest, ASlotDeletingTheSocketStopsTheDelivery) {
  auto *bottom = new FakeAsyncSocket;
  auto *socket = new AsyncTCPSocket(bottom, false);
  struct Deleter : sigslot::has_slots {
    void OnPacket(AsyncPacketSocket *socket, const char *, size_t, const SocketAddress &) {
      ++packets;
      delete socket;
    }
    int packets = 0;
  } deleter;
  socket->SignalReadPacket.connect(&deleter, &Deleter::OnPacket);
  bottom->QueueInput(Frame("one") + Frame("two") + Frame("three"));
  bottom->FireRead();
  EXPECT_EQ(deleter.packets, 1);
}

TEST(AsyncTCPSocketSendTest, APacketThatCannotBeTakenWholeIsRefusedAndCounted) {
  auto *bottom = new FakeAsyncSocket;
  bottom->set_state(Socket::CS_CONNECTED);
  AsyncTCPSocket socket(bottom, false);
  const std::string first = Pattern(1000, 3);

  // Half of the first frame goes out; the rest waits for a write event.
  bottom->set_send_capacity(500);
  ASSERT_EQ(socket.Send(first.data(), first.size()), 1000);
  EXPECT_EQ(bottom->sent().size(), 500u);

  // A further packet while that frame is pending is not reported as sent.
  EXPECT_EQ(socket.Send("late", 4), -1);
  EXPECT_EQ(socket.GetError(), kSocketErrorWouldBlock);
  EXPECT_EQ(socket.dropped_packets(), 1u);
  EXPECT_EQ(bottom->sent().size(), 500u);

  bottom->set_send_capacity(100000);
  bottom->FireWrite();
  EXPECT_EQ(bottom->sent(), Frame(first));

  // A first write that takes nothing discards its frame and reports the error.
  bottom->set_send_capacity(0);
  EXPECT_EQ(socket.Send("blocked", 7), -1);
  EXPECT_EQ(socket.GetError(), kSocketErrorWouldBlock);
  EXPECT_EQ(socket.dropped_packets(), 2u);
  bottom->set_send_capacity(100000);
  bottom->FireWrite();
  ASSERT_EQ(socket.Send("next", 4), 4);
  EXPECT_EQ(bottom->sent(), Frame(first) + Frame("next"));
}

TEST(AsyncTCPSocketSendTest, ListeningStartsAtConstructionWithABacklogOfFive) {
  auto *bottom = new FakeAsyncSocket;
  AsyncTCPSocket listener(bottom, true);
  EXPECT_EQ(bottom->listen_backlog(), 5);
  EXPECT_EQ(listener.GetState(), AsyncPacketSocket::PACKET_BOUND);
}

} // namespace
} // namespace talk_base
