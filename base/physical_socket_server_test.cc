#include "base/physical_socket_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/event_dispatcher.h"
#include "base/socket_dispatcher.h"
#include "base/socket_error.h"
#include "base/thread.h"
#include "testing/fake_clock.h"
#include "testing/wait_until.h"

namespace talk_base {
namespace {

const SocketAddress kLoopbackAnyPort("127.0.0.1", 0);

// Counts the signals of the sockets it is connected to.
class EventRecorder : public sigslot::has_slots {
public:
  void Watch(AsyncSocket *socket) {
    socket->SignalReadEvent.connect(this, &EventRecorder::OnRead);
    socket->SignalWriteEvent.connect(this, &EventRecorder::OnWrite);
    socket->SignalConnectEvent.connect(this, &EventRecorder::OnConnect);
    socket->SignalCloseEvent.connect(this, &EventRecorder::OnClose);
  }
  void OnRead(AsyncSocket *) { ++reads; }
  void OnWrite(AsyncSocket *) { ++writes; }
  void OnConnect(AsyncSocket *) { ++connects; }
  void OnClose(AsyncSocket *, int error) {
    ++closes;
    close_error = error;
  }

  int reads = 0;
  int writes = 0;
  int connects = 0;
  int closes = 0;
  int close_error = -1;
};

class PhysicalSocketServerTest : public ::testing::Test {
protected:
  std::unique_ptr<AsyncSocket> Listen() {
    std::unique_ptr<AsyncSocket> listener(server_.CreateAsyncSocket(SocketFactory::kStream));
    EXPECT_NE(listener, nullptr);
    EXPECT_EQ(listener->Bind(kLoopbackAnyPort), 0);
    EXPECT_EQ(listener->Listen(5), 0);
    return listener;
  }

  // A connected pair: the client and the accepted end, both watched by their recorders.
  void ConnectPair() {
    listener_ = Listen();
    listener_recorder_.Watch(listener_.get());
    client_.reset(server_.CreateAsyncSocket(SocketFactory::kStream));
    client_recorder_.Watch(client_.get());
    ASSERT_EQ(client_->Connect(listener_->GetLocalAddress()), 0);
    ASSERT_TRUE(WaitUntil(
        &server_, [&] { return client_recorder_.connects == 1 && listener_recorder_.reads == 1; }));
    SocketAddress peer;
    accepted_.reset(listener_->Accept(&peer));
    ASSERT_NE(accepted_, nullptr);
    EXPECT_EQ(peer, client_->GetLocalAddress());
    accepted_recorder_.Watch(accepted_.get());
    EXPECT_EQ(client_->GetState(), Socket::CS_CONNECTED);
    EXPECT_EQ(accepted_->GetState(), Socket::CS_CONNECTED);
  }

  std::string ReadAll(AsyncSocket *socket) {
    std::string text;
    char buffer[256];
    int count;
    while ((count = socket->Recv(buffer, sizeof(buffer))) > 0)
      text.append(buffer, count);
    return text;
  }

  PhysicalSocketServer server_;
  std::unique_ptr<AsyncSocket> listener_, client_, accepted_;
  EventRecorder listener_recorder_, client_recorder_, accepted_recorder_;
};

TEST_F(PhysicalSocketServerTest, WakeUpBeforeWaitEndsTheNextWaitAtOnce) {
  server_.WakeUp();
  EXPECT_TRUE(server_.Wait(-1, true));
  // The wake-up was consumed: a zero wait polls once and returns.
  EXPECT_TRUE(server_.Wait(0, true));
}

TEST_F(PhysicalSocketServerTest, WakeUpFromAnotherThreadEndsAnUnlimitedWait) {
  std::atomic<bool> waiting{false};
  std::thread waker([&] {
    while (!waiting)
      std::this_thread::yield();
    server_.WakeUp();
  });
  waiting = true;
  EXPECT_TRUE(server_.Wait(-1, true));
  waker.join();
}

TEST_F(PhysicalSocketServerTest, WakeUpsWhileOneIsPendingCollapseAndNoneIsLostAfter) {
  for (int i = 0; i < 3; ++i)
    server_.WakeUp();
  EXPECT_TRUE(server_.Wait(-1, true));
  EXPECT_TRUE(server_.Wait(0, true));
  // Served: the next wake-up must reach the next wait again.
  server_.WakeUp();
  EXPECT_TRUE(server_.Wait(-1, true));
}

TEST_F(PhysicalSocketServerTest, WakeUpIsServedWithoutInputOutput) {
  server_.WakeUp();
  EXPECT_TRUE(server_.Wait(-1, false));
}

TEST_F(PhysicalSocketServerTest, StreamConnectAcceptSendReceive) {
  ConnectPair();
  const std::string message = "hello over loopback";
  EXPECT_EQ(client_->Send(message.data(), message.size()), static_cast<int>(message.size()));
  ASSERT_TRUE(WaitUntil(&server_, [&] { return accepted_recorder_.reads == 1; }));
  EXPECT_EQ(ReadAll(accepted_.get()), message);
  EXPECT_EQ(accepted_->GetError(), kSocketErrorWouldBlock);
  EXPECT_EQ(accepted_->GetRemoteAddress(), client_->GetLocalAddress());
}

TEST_F(PhysicalSocketServerTest, RefusedConnectionIsACloseEventWithTheConnectError) {
  // A port that was just free and has no listener.
  std::unique_ptr<AsyncSocket> probe(server_.CreateAsyncSocket(SocketFactory::kStream));
  ASSERT_EQ(probe->Bind(kLoopbackAnyPort), 0);
  const SocketAddress closed_port = probe->GetLocalAddress();
  probe.reset();

  std::unique_ptr<AsyncSocket> client(server_.CreateAsyncSocket(SocketFactory::kStream));
  EventRecorder recorder;
  recorder.Watch(client.get());
  ASSERT_EQ(client->Connect(closed_port), 0);
  ASSERT_TRUE(WaitUntil(&server_, [&] { return recorder.closes == 1; }));
  EXPECT_EQ(recorder.close_error, kSocketErrorConnectionRefused);
  EXPECT_EQ(recorder.connects, 0);
  EXPECT_EQ(client->GetState(), Socket::CS_CLOSED);
}

TEST_F(PhysicalSocketServerTest, DataSentBeforeThePeerClosedIsReadBeforeTheCloseEvent) {
  ConnectPair();
  const std::string message(10000, 'x');
  ASSERT_EQ(client_->Send(message.data(), message.size()), static_cast<int>(message.size()));
  client_->Close();

  // Read in small pieces: the close must wait until the last byte is taken.
  std::string received;
  accepted_->SignalReadEvent.disconnect_all();
  struct SlowReader : sigslot::has_slots {
    std::string *received;
    void OnRead(AsyncSocket *socket) {
      char piece[700];
      int count = socket->Recv(piece, sizeof(piece));
      if (count > 0)
        received->append(piece, count);
    }
  } reader;
  reader.received = &received;
  accepted_->SignalReadEvent.connect(&reader, &SlowReader::OnRead);
  ASSERT_TRUE(WaitUntil(&server_, [&] { return accepted_recorder_.closes == 1; }));
  EXPECT_EQ(received, message);
  EXPECT_EQ(accepted_recorder_.close_error, 0);
  EXPECT_EQ(accepted_->GetState(), Socket::CS_CLOSED);
}

TEST_F(PhysicalSocketServerTest, ReadOfZeroBytesWouldBlockAndTheCloseFollows) {
  ConnectPair();
  client_->Close();
  ASSERT_TRUE(WaitUntil(&server_, [&] { return accepted_recorder_.reads >= 1; }));
  char byte;
  EXPECT_EQ(accepted_->Recv(&byte, 1), -1);
  EXPECT_EQ(accepted_->GetError(), kSocketErrorWouldBlock);
  ASSERT_TRUE(WaitUntil(&server_, [&] { return accepted_recorder_.closes == 1; }));
  EXPECT_EQ(accepted_recorder_.close_error, 0);
}

TEST_F(PhysicalSocketServerTest, ResetByThePeerClosesWithConnectionReset) {
  ConnectPair();
  // Linger zero turns the close into a reset.
  struct linger abort_close = {1, 0};
  ASSERT_EQ(setsockopt(dynamic_cast<SocketDispatcher *>(client_.get())->GetSocket(), SOL_SOCKET,
                       SO_LINGER, &abort_close, sizeof(abort_close)),
            0);
  client_->Close();
  // A reader in the read handler gets nothing more; the close carries the reset.
  struct Reader : sigslot::has_slots {
    void OnRead(AsyncSocket *socket) {
      char byte;
      result = socket->Recv(&byte, 1);
    }
    int result = 0;
  } reader;
  accepted_->SignalReadEvent.connect(&reader, &Reader::OnRead);
  ASSERT_TRUE(WaitUntil(&server_, [&] { return accepted_recorder_.closes == 1; }));
  EXPECT_EQ(accepted_recorder_.close_error, kSocketErrorConnectionReset);
  EXPECT_EQ(reader.result, -1);
}

TEST_F(PhysicalSocketServerTest, AnUnservedReadableSocketDoesNotSpinTheWait) {
  ConnectPair();
  ASSERT_EQ(client_->Send("a", 1), 1);
  ASSERT_TRUE(WaitUntil(&server_, [&] { return accepted_recorder_.reads == 1; }));
  // Nobody reads, so read stays disabled. With the clock standing still only a poll that
  // times out can end the wait: a poll that kept returning would loop here for ever.
  ScopedFakeClock clock;
  EXPECT_TRUE(server_.Wait(30, true));
  EXPECT_EQ(accepted_recorder_.reads, 1);
  // A read enables the event again, and the next data is reported.
  char byte;
  EXPECT_EQ(accepted_->Recv(&byte, 1), 1);
  ASSERT_EQ(client_->Send("b", 1), 1);
  ASSERT_TRUE(WaitUntil(&server_, [&] { return accepted_recorder_.reads == 2; }));
}

TEST_F(PhysicalSocketServerTest, WriteIsReportedOnlyAfterASendWouldBlock) {
  ConnectPair();
  const int writes_after_connect = client_recorder_.writes;
  ASSERT_TRUE(server_.Wait(0, true));
  EXPECT_EQ(client_recorder_.writes, writes_after_connect);
  // Fill the socket buffers until a send would block.
  ASSERT_EQ(client_->SetOption(Socket::OPT_SNDBUF, 4096), 0);
  const std::vector<char> chunk(65536, 'y');
  int result;
  while ((result = client_->Send(chunk.data(), chunk.size())) > 0) {
  }
  ASSERT_EQ(client_->GetError(), kSocketErrorWouldBlock);
  // Draining the other end makes room: one write event follows.
  ASSERT_TRUE(WaitUntil(&server_, [&] {
    ReadAll(accepted_.get());
    return client_recorder_.writes == writes_after_connect + 1;
  }));
}

// Closes and deletes its victim from inside its own read handler.
class Assassin : public sigslot::has_slots {
public:
  void OnRead(AsyncSocket *socket) {
    ++reads;
    char buffer[16];
    socket->Recv(buffer, sizeof(buffer));
    victim->reset();
  }
  std::unique_ptr<AsyncSocket> *victim;
  int reads = 0;
};

TEST_F(PhysicalSocketServerTest, AHandlerDeletingAnotherSocketNeitherSkipsNorRepeats) {
  // Several datagram sockets, all readable in the same wait; the first handler served deletes
  // a later one. Every other socket is served exactly once.
  constexpr int kSockets = 6;
  std::vector<std::unique_ptr<AsyncSocket>> sockets(kSockets);
  std::vector<EventRecorder> recorders(kSockets);
  for (int i = 0; i < kSockets; ++i) {
    sockets[i].reset(server_.CreateAsyncSocket(SocketFactory::kDatagram));
    ASSERT_EQ(sockets[i]->Bind(kLoopbackAnyPort), 0);
  }
  Assassin assassin;
  assassin.victim = &sockets[3];
  sockets[1]->SignalReadEvent.connect(&assassin, &Assassin::OnRead);
  for (int i = 0; i < kSockets; ++i) {
    if (i != 1)
      recorders[i].Watch(sockets[i].get());
  }
  std::unique_ptr<Socket> sender(server_.CreateSocket(SocketFactory::kDatagram));
  for (int i = 0; i < kSockets; ++i)
    ASSERT_EQ(sender->SendTo("z", 1, sockets[i]->GetLocalAddress()), 1);

  ASSERT_TRUE(WaitUntil(&server_, [&] { return assassin.reads == 1; }));
  // Everything arrived before the wait, so one pass served them all.
  for (int i : {0, 2, 4, 5})
    EXPECT_EQ(recorders[i].reads, 1) << "socket " << i;
  EXPECT_EQ(sockets[3], nullptr);
  ASSERT_TRUE(server_.Wait(0, true));
  for (int i : {0, 2, 4, 5})
    EXPECT_EQ(recorders[i].reads, 1) << "socket " << i << " served twice";
}

TEST_F(PhysicalSocketServerTest, AHandlerDeletingItsOwnSocketStopsItsEvents) {
  ConnectPair();
  Assassin assassin;
  assassin.victim = &accepted_;
  accepted_->SignalReadEvent.connect(&assassin, &Assassin::OnRead);
  ASSERT_EQ(client_->Send("q", 1), 1);
  client_->Close();
  ASSERT_TRUE(WaitUntil(&server_, [&] { return accepted_ == nullptr; }));
  EXPECT_TRUE(server_.Wait(0, true));
}

TEST_F(PhysicalSocketServerTest, AListenerWhoseConnectionVanishedStillReportsTheNextOne) {
  listener_ = Listen();
  // The first connection is taken from under the listener, so its own accept would block.
  struct Thief : sigslot::has_slots {
    void OnRead(AsyncSocket *socket) {
      ++reads;
      if (reads == 1)
        stolen = accept(dynamic_cast<SocketDispatcher *>(socket)->GetSocket(), nullptr, nullptr);
      accepted.reset(socket->Accept(nullptr));
    }
    int reads = 0;
    int stolen = -1;
    std::unique_ptr<AsyncSocket> accepted;
  } thief;
  listener_->SignalReadEvent.connect(&thief, &Thief::OnRead);
  std::unique_ptr<AsyncSocket> first(server_.CreateAsyncSocket(SocketFactory::kStream));
  ASSERT_EQ(first->Connect(listener_->GetLocalAddress()), 0);
  ASSERT_TRUE(WaitUntil(&server_, [&] { return thief.reads == 1; }));
  ASSERT_GE(thief.stolen, 0);
  close(thief.stolen);
  EXPECT_EQ(thief.accepted, nullptr);
  EXPECT_EQ(listener_->GetError(), kSocketErrorWouldBlock);

  std::unique_ptr<AsyncSocket> second(server_.CreateAsyncSocket(SocketFactory::kStream));
  ASSERT_EQ(second->Connect(listener_->GetLocalAddress()), 0);
  ASSERT_TRUE(WaitUntil(&server_, [&] { return thief.reads == 2; }));
  EXPECT_NE(thief.accepted, nullptr);
}

TEST_F(PhysicalSocketServerTest, DatagramsCarryTheSenderAddress) {
  std::unique_ptr<AsyncSocket> receiver(server_.CreateAsyncSocket(SocketFactory::kDatagram));
  std::unique_ptr<AsyncSocket> sender(server_.CreateAsyncSocket(SocketFactory::kDatagram));
  ASSERT_EQ(receiver->Bind(kLoopbackAnyPort), 0);
  ASSERT_EQ(sender->Bind(kLoopbackAnyPort), 0);
  EventRecorder recorder;
  recorder.Watch(receiver.get());
  ASSERT_EQ(sender->SendTo("datagram", 8, receiver->GetLocalAddress()), 8);
  ASSERT_TRUE(WaitUntil(&server_, [&] { return recorder.reads == 1; }));
  char buffer[32];
  SocketAddress from;
  ASSERT_EQ(receiver->RecvFrom(buffer, sizeof(buffer), &from), 8);
  EXPECT_EQ(std::string(buffer, 8), "datagram");
  EXPECT_EQ(from, sender->GetLocalAddress());
  EXPECT_EQ(receiver->RecvFrom(buffer, sizeof(buffer), &from), -1);
  EXPECT_EQ(receiver->GetError(), kSocketErrorWouldBlock);
}

TEST_F(PhysicalSocketServerTest, OptionsRoundTrip) {
  std::unique_ptr<AsyncSocket> socket(server_.CreateAsyncSocket(SocketFactory::kStream));
  struct Case {
    Socket::Option option;
    int value;
  } cases[] = {{Socket::OPT_NODELAY, 1},
               {Socket::OPT_NODELAY, 0},
               {Socket::OPT_DONTFRAGMENT, 1},
               {Socket::OPT_DONTFRAGMENT, 0}};
  for (const Case &c : cases) {
    ASSERT_EQ(socket->SetOption(c.option, c.value), 0) << "option " << c.option;
    int value = -1;
    ASSERT_EQ(socket->GetOption(c.option, &value), 0) << "option " << c.option;
    EXPECT_EQ(value != 0, c.value != 0) << "option " << c.option;
  }
  int value = 0;
  EXPECT_EQ(socket->SetOption(Socket::OPT_RCVBUF, 8192), 0);
  EXPECT_EQ(socket->GetOption(Socket::OPT_RCVBUF, &value), 0);
  EXPECT_GE(value, 8192);
  EXPECT_EQ(socket->SetOption(static_cast<Socket::Option>(42), 1), -1);
  EXPECT_EQ(socket->GetOption(static_cast<Socket::Option>(42), &value), -1);
}

TEST_F(PhysicalSocketServerTest, EstimateMtuNeedsAConnectedSocket) {
  std::unique_ptr<AsyncSocket> socket(server_.CreateAsyncSocket(SocketFactory::kDatagram));
  uint16_t mtu = 0;
  EXPECT_EQ(socket->EstimateMTU(&mtu), -1);
  EXPECT_EQ(socket->GetError(), kSocketErrorNotConnected);
}

// Connecting to a host name resolves it on a worker first; the answer comes back through the
// queue of the connecting thread, whose socket server serves the socket.
TEST(PhysicalSocketResolveTest, ConnectsToANameOrClosesWithTheLookupError) {
  struct Case {
    const char *host;
    bool resolves;
  };
  const Case cases[] = {
      {"localhost", true},
      {"no-such-host.invalid", false},
  };
  AutoThread thread;
  SocketServer *server = thread.socketserver();
  const auto pump_until = [&](const std::function<bool()> &condition) {
    return WaitUntil(&thread, condition, 60000);
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.host);
    std::unique_ptr<AsyncSocket> listener(server->CreateAsyncSocket(SocketFactory::kStream));
    ASSERT_EQ(listener->Bind(kLoopbackAnyPort), 0);
    ASSERT_EQ(listener->Listen(5), 0);
    std::unique_ptr<AsyncSocket> client(server->CreateAsyncSocket(SocketFactory::kStream));
    EventRecorder recorder;
    recorder.Watch(client.get());

    const SocketAddress target(c.host, listener->GetLocalAddress().port());
    ASSERT_EQ(client->Connect(target), 0);
    EXPECT_EQ(client->GetState(), Socket::CS_CONNECTING);
    EXPECT_EQ(client->Connect(target), -1) << "a second lookup while one runs";
    EXPECT_EQ(client->GetError(), kSocketErrorAlready);

    ASSERT_TRUE(pump_until([&] { return recorder.connects + recorder.closes > 0; }));
    if (c.resolves) {
      EXPECT_EQ(recorder.connects, 1);
      EXPECT_EQ(recorder.closes, 0);
      EXPECT_EQ(client->GetRemoteAddress(), SocketAddress("127.0.0.1", target.port()));
    } else {
      EXPECT_EQ(recorder.connects, 0);
      EXPECT_EQ(recorder.closes, 1);
      EXPECT_NE(recorder.close_error, 0);
      EXPECT_EQ(client->GetError(), recorder.close_error);
      EXPECT_EQ(client->GetState(), Socket::CS_CLOSED);
    }
  }
}

TEST(PhysicalSocketResolveTest, ConnectToANameNeedsAThreadToAnswer) {
  PhysicalSocketServer server;
  std::unique_ptr<AsyncSocket> client(server.CreateAsyncSocket(SocketFactory::kStream));
  EXPECT_EQ(client->Connect(SocketAddress("localhost", 80)), -1);
  EXPECT_EQ(client->GetError(), kSocketErrorHostNotFound);
}

// An event served by the wait, set from another thread.
class CountingEvent : public EventDispatcher {
public:
  using EventDispatcher::EventDispatcher;
  void OnEvent(uint32_t, int) override { ++served; }
  int served = 0;
};

TEST_F(PhysicalSocketServerTest, OtherWaitableEventsAreServedOncePerSignal) {
  CountingEvent event(&server_);
  std::thread setter([&] { event.Signal(); });
  setter.join();
  ASSERT_TRUE(WaitUntil(&server_, [&] { return event.served == 1; }));
  ASSERT_TRUE(server_.Wait(0, true));
  EXPECT_EQ(event.served, 1);
}

} // namespace
} // namespace talk_base
