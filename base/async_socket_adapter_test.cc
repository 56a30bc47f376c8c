/*
 * Checks that a stack of adapters behaves like the single socket at its bottom. The loopback tests
 * use a physical socket server and cover data in both directions, an orderly close, a refused
 * connection and accepting. The remaining tests put a fake socket at the bottom, fire events by
 * hand and watch ownership through a flag set on deletion. WaitUntil runs the socket server until
 * the expected events have been recorded.
 */
#include "base/async_socket_adapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/physical_socket_server.h"
#include "base/socket_error.h"
#include "testing/fake_async_socket.h"
#include "testing/socket_event_recorder.h"
#include "testing/wait_until.h"

namespace talk_base {
namespace {

// Port 0 lets the system pick a free port, so tests read the real one back with GetLocalAddress.
const SocketAddress kLoopbackAnyPort("127.0.0.1", 0);

// Tells the test when it is deleted, so that stack ownership can be checked.
class TrackedSocket : public FakeAsyncSocket {
public:
  // The flag belongs to the test and must outlive the socket, whose destructor writes to it.
  explicit TrackedSocket(bool *deleted) : deleted_(deleted) {}
  ~TrackedSocket() override { *deleted_ = true; }

private:
  bool *deleted_;
};

class AsyncSocketAdapterTest : public ::testing::Test {
protected:
  // Two adapters over a physical client socket, connected to a loopback listener.
  void ConnectStack() {
    listener_.reset(server_.CreateAsyncSocket(SocketFactory::kStream));
    ASSERT_EQ(listener_->Bind(kLoopbackAnyPort), 0);
    ASSERT_EQ(listener_->Listen(5), 0);
    listener_recorder_.Watch(listener_.get());
    // The outer adapter owns the inner one, which owns the physical socket, so a single pointer
    // holds the whole stack.
    stack_ = std::make_unique<AsyncSocketAdapter>(
        new AsyncSocketAdapter(server_.CreateAsyncSocket(SocketFactory::kStream)));
    stack_recorder_.Watch(stack_.get());
    // Returning 0 only means that the attempt has started; the connect event that follows reports
    // its success.
    ASSERT_EQ(stack_->Connect(listener_->GetLocalAddress()), 0);
    // Both ends have to be ready: the client reports its connection, and the listener's read event
    // says that there is a connection to accept.
    ASSERT_TRUE(WaitUntil(
        &server_, [&] { return stack_recorder_.connects == 1 && listener_recorder_.reads == 1; }));
    accepted_.reset(listener_->Accept(nullptr));
    ASSERT_NE(accepted_, nullptr);
    accepted_recorder_.Watch(accepted_.get());
  }

  // Declared before the sockets it creates, so it is destroyed after them.
  PhysicalSocketServer server_;
  std::unique_ptr<AsyncSocket> listener_, accepted_;
  std::unique_ptr<AsyncSocketAdapter> stack_;
  SocketEventRecorder listener_recorder_, stack_recorder_, accepted_recorder_;
};

TEST_F(AsyncSocketAdapterTest, AStackOverLoopbackActsAsOneSocket) {
  ConnectStack();
  // The recorder must see the outer adapter as the source, not the inner one or the physical
  // socket.
  EXPECT_EQ(stack_recorder_.last_source, stack_.get());
  EXPECT_EQ(stack_->GetState(), Socket::CS_CONNECTED);
  EXPECT_EQ(stack_->GetRemoteAddress(), listener_->GetLocalAddress());
  EXPECT_EQ(stack_->GetLocalAddress(), accepted_->GetRemoteAddress());

  const std::string request = "through two adapters";
  EXPECT_EQ(stack_->Send(request.data(), request.size()), static_cast<int>(request.size()));
  ASSERT_TRUE(WaitUntil(&server_, [&] { return accepted_recorder_.reads >= 1; }));
  char buffer[64];
  EXPECT_EQ(accepted_->Recv(buffer, sizeof(buffer)), static_cast<int>(request.size()));
  EXPECT_EQ(std::string(buffer, request.size()), request);

  const std::string reply = "back";
  ASSERT_EQ(accepted_->Send(reply.data(), reply.size()), static_cast<int>(reply.size()));
  ASSERT_TRUE(WaitUntil(&server_, [&] { return stack_recorder_.reads >= 1; }));
  EXPECT_EQ(stack_recorder_.last_source, stack_.get());
  EXPECT_EQ(stack_->Recv(buffer, sizeof(buffer)), static_cast<int>(reply.size()));
  // The reply has been drained, so a further read fails with would-block. A result of 0 would be
  // mistaken for the end of the stream.
  EXPECT_EQ(stack_->Recv(buffer, sizeof(buffer)), -1);
  EXPECT_EQ(stack_->GetError(), kSocketErrorWouldBlock);

  accepted_->Close();
  ASSERT_TRUE(WaitUntil(&server_, [&] { return stack_recorder_.closes == 1; }));
  EXPECT_EQ(stack_recorder_.close_error, 0);
  EXPECT_EQ(stack_recorder_.last_source, stack_.get());
}

TEST_F(AsyncSocketAdapterTest, ARefusedConnectionReachesTheTopWithItsError) {
  // Binding finds a port that is free, and deleting the socket leaves nothing listening there, so
  // connecting to it is refused.
  std::unique_ptr<AsyncSocket> probe(server_.CreateAsyncSocket(SocketFactory::kStream));
  ASSERT_EQ(probe->Bind(kLoopbackAnyPort), 0);
  const SocketAddress closed_port = probe->GetLocalAddress();
  probe.reset();

  AsyncSocketAdapter adapter(server_.CreateAsyncSocket(SocketFactory::kStream));
  SocketEventRecorder recorder;
  recorder.Watch(&adapter);
  // The refusal is not known yet when Connect returns; it arrives later as a close event carrying
  // the error.
  ASSERT_EQ(adapter.Connect(closed_port), 0);
  ASSERT_TRUE(WaitUntil(&server_, [&] { return recorder.closes == 1; }));
  EXPECT_EQ(recorder.close_error, kSocketErrorConnectionRefused);
  EXPECT_EQ(recorder.connects, 0);
  EXPECT_EQ(recorder.last_source, &adapter);
}

TEST_F(AsyncSocketAdapterTest, AcceptHandsOutTheBareSocket) {
  AsyncSocketAdapter listener(server_.CreateAsyncSocket(SocketFactory::kStream));
  ASSERT_EQ(listener.Bind(kLoopbackAnyPort), 0);
  ASSERT_EQ(listener.Listen(5), 0);
  SocketEventRecorder recorder;
  recorder.Watch(&listener);
  std::unique_ptr<AsyncSocket> client(server_.CreateAsyncSocket(SocketFactory::kStream));
  ASSERT_EQ(client->Connect(listener.GetLocalAddress()), 0);
  ASSERT_TRUE(WaitUntil(&server_, [&] { return recorder.reads == 1; }));
  EXPECT_EQ(recorder.last_source, &listener);
  SocketAddress peer;
  std::unique_ptr<AsyncSocket> accepted(listener.Accept(&peer));
  ASSERT_NE(accepted, nullptr);
  // The cast gives null for anything that is not an adapter, which shows that the accepted socket
  // came back unwrapped.
  EXPECT_EQ(dynamic_cast<AsyncSocketAdapter *>(accepted.get()), nullptr);
  EXPECT_EQ(peer, client->GetLocalAddress());
}

// Runs with an orderly close and with two errors, since the close handler also has to pass its
// error through unchanged.
TEST(AsyncSocketAdapterEventTest, EventsAreReEmittedWithTheAdapterAsSource) {
  const int close_errors[] = {0, kSocketErrorConnectionReset, kSocketErrorConnectionAborted};
  for (int error : close_errors) {
    // Owned by the adapter from the next line on, and deleted with it at the end of each round, so
    // the plain pointer may be used only inside the loop body.
    auto *bottom = new FakeAsyncSocket;
    AsyncSocketAdapter adapter(bottom);
    SocketEventRecorder recorder;
    recorder.Watch(&adapter);
    bottom->FireConnect();
    bottom->FireRead();
    bottom->FireWrite();
    bottom->FireClose(error);
    EXPECT_EQ(recorder.connects, 1) << "close error " << error;
    EXPECT_EQ(recorder.reads, 1) << "close error " << error;
    EXPECT_EQ(recorder.writes, 1) << "close error " << error;
    EXPECT_EQ(recorder.closes, 1) << "close error " << error;
    EXPECT_EQ(recorder.close_error, error);
    EXPECT_EQ(recorder.last_source, &adapter) << "close error " << error;
  }
}

TEST(AsyncSocketAdapterOwnershipTest, DeletingTheOutermostDeletesTheStack) {
  bool deleted = false;
  // Only the outermost adapter is deleted; the flag is set only if the deletion passes through the
  // middle one to the bottom.
  auto *outer = new AsyncSocketAdapter(new AsyncSocketAdapter(new TrackedSocket(&deleted)));
  delete outer;
  EXPECT_TRUE(deleted);
}

TEST(AsyncSocketAdapterOwnershipTest, AttachLaterTakesOwnershipAndConnectsTheSignals) {
  // Declared outside the block because the tracked socket writes to it when the adapter goes out
  // of scope at the block's end.
  bool deleted = false;
  {
    AsyncSocketAdapter adapter(nullptr);
    auto *bottom = new TrackedSocket(&deleted);
    adapter.Attach(bottom);
    SocketEventRecorder recorder;
    recorder.Watch(&adapter);
    // A single event is enough to show that Attach connected the signals, since the constructor
    // was given no socket to connect.
    bottom->FireRead();
    EXPECT_EQ(recorder.reads, 1);
  }
  EXPECT_TRUE(deleted);
}

} // namespace
} // namespace talk_base
