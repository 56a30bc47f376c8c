#include "base/socket_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/physical_socket_server.h"
#include "base/socket_error.h"
#include "testing/fake_async_socket.h"
#include "testing/wait_until.h"

namespace talk_base {
namespace {

const SocketAddress kLoopbackAnyPort("127.0.0.1", 0);

class StreamEventRecorder : public sigslot::has_slots {
public:
  explicit StreamEventRecorder(StreamInterface *stream) {
    stream->SignalEvent.connect(this, &StreamEventRecorder::OnEvent);
  }
  void OnEvent(StreamInterface *, int events, int error) {
    this->events.push_back(events);
    last_error = error;
  }
  bool Saw(int event) const {
    for (int seen : events) {
      if (seen & event)
        return true;
    }
    return false;
  }

  std::vector<int> events;
  int last_error = -1;
};

class DeletionFlagSocket : public FakeAsyncSocket {
public:
  explicit DeletionFlagSocket(bool *deleted) : deleted_(deleted) {}
  ~DeletionFlagSocket() override { *deleted_ = true; }

private:
  bool *deleted_;
};

TEST(SocketStreamTest, AStreamOverALoopbackConnection) {
  PhysicalSocketServer server;
  std::unique_ptr<AsyncSocket> listener(server.CreateAsyncSocket(SocketFactory::kStream));
  ASSERT_EQ(listener->Bind(kLoopbackAnyPort), 0);
  ASSERT_EQ(listener->Listen(5), 0);

  AsyncSocket *socket = server.CreateAsyncSocket(SocketFactory::kStream);
  SocketStream stream(socket);
  StreamEventRecorder recorder(&stream);
  EXPECT_EQ(stream.GetState(), SS_CLOSED);
  ASSERT_EQ(socket->Connect(listener->GetLocalAddress()), 0);
  EXPECT_EQ(stream.GetState(), SS_OPENING);
  ASSERT_TRUE(WaitUntil(&server, [&] { return recorder.Saw(SE_OPEN); }));
  EXPECT_EQ(recorder.events.back(), SE_OPEN | SE_READ | SE_WRITE);
  EXPECT_EQ(stream.GetState(), SS_OPEN);
  std::unique_ptr<AsyncSocket> accepted(listener->Accept(nullptr));
  ASSERT_NE(accepted, nullptr);

  char buffer[32];
  size_t count = 99;
  EXPECT_EQ(stream.Read(buffer, sizeof(buffer), &count, nullptr), SR_BLOCK);
  EXPECT_EQ(count, 99u);

  size_t written = 0;
  ASSERT_EQ(stream.Write("GET /", 5, &written, nullptr), SR_SUCCESS);
  EXPECT_EQ(written, 5u);
  ASSERT_EQ(accepted->Send("200 OK", 6), 6);
  ASSERT_TRUE(
      WaitUntil(&server, [&] { return recorder.Saw(SE_READ) && recorder.events.size() > 1; }));
  ASSERT_EQ(stream.Read(buffer, sizeof(buffer), &count, nullptr), SR_SUCCESS);
  EXPECT_EQ(std::string(buffer, count), "200 OK");

  // Unread bytes would turn the peer's close into a reset.
  ASSERT_EQ(accepted->Recv(buffer, sizeof(buffer)), 5);
  accepted->Close();
  ASSERT_TRUE(WaitUntil(&server, [&] { return recorder.events.back() == SE_CLOSE; }));
  EXPECT_EQ(recorder.last_error, 0);
  EXPECT_EQ(stream.GetState(), SS_CLOSED);

  // After its own close the socket refuses reads with a real error.
  stream.Close();
  int error = 0;
  EXPECT_EQ(stream.Read(buffer, sizeof(buffer), &count, &error), SR_ERROR);
  EXPECT_NE(error, 0);
  EXPECT_FALSE(IsBlockingError(error));
}

TEST(SocketStreamTest, SocketEventsBecomeStreamEvents) {
  struct Case {
    const char *name;
    void (*fire)(FakeAsyncSocket *);
    int events;
    int error;
  };
  const Case cases[] = {
      {"connect", [](FakeAsyncSocket *s) { s->FireConnect(); }, SE_OPEN | SE_READ | SE_WRITE, 0},
      {"read", [](FakeAsyncSocket *s) { s->FireRead(); }, SE_READ, 0},
      {"write", [](FakeAsyncSocket *s) { s->FireWrite(); }, SE_WRITE, 0},
      {"reset", [](FakeAsyncSocket *s) { s->FireClose(kSocketErrorConnectionReset); }, SE_CLOSE,
       kSocketErrorConnectionReset},
  };
  for (const Case &c : cases) {
    auto *socket = new FakeAsyncSocket;
    SocketStream stream(socket);
    StreamEventRecorder recorder(&stream);
    c.fire(socket);
    ASSERT_EQ(recorder.events.size(), 1u) << c.name;
    EXPECT_EQ(recorder.events[0], c.events) << c.name;
    EXPECT_EQ(recorder.last_error, c.error) << c.name;
  }
}

TEST(SocketStreamTest, ReadResultsFollowWhatTheSocketGives) {
  auto *socket = new FakeAsyncSocket;
  SocketStream stream(socket);
  char buffer[8];
  size_t count = 99;
  socket->QueueInput("abc");
  // An empty buffer that reads nothing is no end of stream.
  EXPECT_EQ(stream.Read(buffer, 0, &count, nullptr), SR_SUCCESS);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(stream.Read(buffer, sizeof(buffer), &count, nullptr), SR_SUCCESS);
  EXPECT_EQ(count, 3u);
  socket->QueueInput("");
  EXPECT_EQ(stream.Read(buffer, sizeof(buffer), &count, nullptr), SR_EOS);
  EXPECT_EQ(stream.Read(buffer, sizeof(buffer), &count, nullptr), SR_BLOCK);
}

TEST(SocketStreamTest, AttachingASecondSocketDeletesTheFirst) {
  bool first_deleted = false;
  bool second_deleted = false;
  {
    SocketStream stream(new DeletionFlagSocket(&first_deleted));
    stream.Attach(new DeletionFlagSocket(&second_deleted));
    EXPECT_TRUE(first_deleted);
    EXPECT_FALSE(second_deleted);
  }
  EXPECT_TRUE(second_deleted);
}

TEST(SocketStreamTest, WithoutASocketEveryOperationFails) {
  SocketStream stream(nullptr);
  char buffer[4];
  int error = 0;
  EXPECT_EQ(stream.GetState(), SS_CLOSED);
  EXPECT_EQ(stream.Read(buffer, sizeof(buffer), nullptr, &error), SR_ERROR);
  EXPECT_EQ(error, kSocketErrorNotSocket);
  EXPECT_EQ(stream.Write("x", 1, nullptr, nullptr), SR_ERROR);
  stream.Close();
}

} // namespace
} // namespace talk_base
