#include "base/buffered_read_adapter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/physical_socket_server.h"
#include "base/socket_error.h"
#include "testing/fake_async_socket.h"
#include "testing/socket_event_recorder.h"
#include "testing/wait_until.h"

namespace talk_base {
namespace {

const SocketAddress kLoopbackAnyPort("127.0.0.1", 0);

// A line handshake: on connect it sends "HELLO\n" and buffers until the peer's first line, then
// hands the rest of the stream to the user.
class LineHandshakeAdapter : public BufferedReadAdapter {
public:
  explicit LineHandshakeAdapter(AsyncSocket *socket) : BufferedReadAdapter(socket) {}

  int Connect(const SocketAddress &address) override {
    SetBuffering(true);
    return BufferedReadAdapter::Connect(address);
  }
  void StartBuffering() { SetBuffering(true); }

  std::vector<std::string> seen;
  std::string greeting;

protected:
  void OnConnectEvent(AsyncSocket *) override {
    static const char kHello[] = "HELLO\n";
    socket_->Send(kHello, std::strlen(kHello));
  }

  void ProcessBufferedInput(char *data, size_t *length) override {
    seen.emplace_back(data, *length);
    const void *end = std::memchr(data, '\n', *length);
    if (!end)
      return;
    const size_t line = static_cast<const char *>(end) - data + 1;
    greeting.assign(data, line);
    *length -= line;
    std::memmove(data, data + line, *length);
    FinishHandshake();
  }
};

TEST(BufferedReadAdapterTest, TheUserSeesOnlyTheStreamAfterALoopbackHandshake) {
  PhysicalSocketServer server;
  std::unique_ptr<AsyncSocket> listener(server.CreateAsyncSocket(SocketFactory::kStream));
  ASSERT_EQ(listener->Bind(kLoopbackAnyPort), 0);
  ASSERT_EQ(listener->Listen(5), 0);
  SocketEventRecorder listener_recorder;
  listener_recorder.Watch(listener.get());

  LineHandshakeAdapter client(server.CreateAsyncSocket(SocketFactory::kStream));
  SocketEventRecorder client_recorder;
  client_recorder.Watch(&client);
  ASSERT_EQ(client.Connect(listener->GetLocalAddress()), 0);
  ASSERT_TRUE(WaitUntil(&server, [&] { return listener_recorder.reads == 1; }));
  std::unique_ptr<AsyncSocket> accepted(listener->Accept(nullptr));
  ASSERT_NE(accepted, nullptr);
  SocketEventRecorder accepted_recorder;
  accepted_recorder.Watch(accepted.get());

  // The hello arrives; the user cannot send while the handshake runs.
  ASSERT_TRUE(WaitUntil(&server, [&] { return accepted_recorder.reads >= 1; }));
  char buffer[64];
  ASSERT_EQ(accepted->Recv(buffer, sizeof(buffer)), 6);
  EXPECT_EQ(std::string(buffer, 6), "HELLO\n");
  EXPECT_EQ(client.Send("x", 1), -1);
  EXPECT_EQ(client.GetError(), kSocketErrorWouldBlock);
  EXPECT_EQ(client_recorder.connects, 0);

  // Greeting and the first stream bytes in one segment.
  const std::string reply = "OK\nstream bytes";
  ASSERT_EQ(accepted->Send(reply.data(), reply.size()), static_cast<int>(reply.size()));
  ASSERT_TRUE(WaitUntil(&server, [&] { return client_recorder.reads >= 1; }));
  EXPECT_EQ(client_recorder.connects, 1);
  EXPECT_EQ(client.greeting, "OK\n");
  const int count = client.Recv(buffer, sizeof(buffer));
  ASSERT_GT(count, 0);
  EXPECT_EQ(std::string(buffer, count), "stream bytes");
  EXPECT_EQ(client.Send("y", 1), 1);
}

TEST(BufferedReadAdapterTest, HeldBytesComeFirstThenTheWrappedSocketFillsTheRest) {
  struct Case {
    const char *name;
    const char *on_the_wire;
    int expected_count;
    const char *expected;
  };
  const Case cases[] = {
      {"wire has more", "defghijklm", 10, "abcdefghij"},
      {"wire would block", nullptr, 3, "abc"},
  };
  for (const Case &c : cases) {
    auto *bottom = new FakeAsyncSocket;
    LineHandshakeAdapter adapter(bottom);
    adapter.StartBuffering();
    bottom->QueueInput("OK\nabc");
    bottom->FireRead();
    ASSERT_EQ(adapter.greeting, "OK\n") << c.name;
    if (c.on_the_wire)
      bottom->QueueInput(c.on_the_wire);
    char buffer[10];
    ASSERT_EQ(adapter.Recv(buffer, sizeof(buffer)), c.expected_count) << c.name;
    EXPECT_EQ(std::string(buffer, c.expected_count), c.expected) << c.name;
  }
}

TEST(BufferedReadAdapterTest, ReadsFailWithWouldBlockWhileBuffering) {
  auto *bottom = new FakeAsyncSocket;
  LineHandshakeAdapter adapter(bottom);
  adapter.StartBuffering();
  bottom->QueueInput("user data");
  char buffer[16];
  EXPECT_EQ(adapter.Recv(buffer, sizeof(buffer)), -1);
  EXPECT_EQ(bottom->GetError(), kSocketErrorWouldBlock);
  EXPECT_FALSE(bottom->input_empty());
}

TEST(BufferedReadAdapterTest, AFullUnconsumedBufferIsDroppedAtTheNextRead) {
  auto *bottom = new FakeAsyncSocket;
  LineHandshakeAdapter adapter(bottom);
  adapter.StartBuffering();
  bottom->QueueInput(std::string(BufferedReadAdapter::kBufferSize + 5, 'z'));
  bottom->FireRead();
  bottom->FireRead();
  // A failed read leaves what is held alone and calls no handshake.
  bottom->FireRead();
  ASSERT_EQ(adapter.seen.size(), 2u);
  EXPECT_EQ(adapter.seen[0].size(), BufferedReadAdapter::kBufferSize);
  EXPECT_EQ(adapter.seen[1], "zzzzz");
}

TEST(BufferedReadAdapterTest, AConnectSlotThatDeletesTheAdapterGetsNoReadAfterwards) {
  auto *bottom = new FakeAsyncSocket;
  auto *adapter = new LineHandshakeAdapter(bottom);
  adapter->StartBuffering();
  struct Deleter : sigslot::has_slots {
    void OnConnect(AsyncSocket *socket) { delete socket; }
    void OnRead(AsyncSocket *) { ++reads; }
    int reads = 0;
  } deleter;
  adapter->SignalConnectEvent.connect(&deleter, &Deleter::OnConnect);
  adapter->SignalReadEvent.connect(&deleter, &Deleter::OnRead);
  bottom->QueueInput("OK\nleft over");
  bottom->FireRead();
  EXPECT_EQ(deleter.reads, 0);
}

} // namespace
} // namespace talk_base
