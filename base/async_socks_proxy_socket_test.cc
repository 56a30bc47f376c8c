#include "base/async_socks_proxy_socket.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/physical_socket_server.h"
#include "base/socket_error.h"
#include "testing/fake_async_socket.h"
#include "testing/socket_event_recorder.h"
#include "testing/socks_proxy.h"
#include "testing/tcp_test_server.h"
#include "testing/wait_until.h"

namespace talk_base {
namespace {

CryptString Password(const std::string &text) { return CryptString(InsecureCryptStringImpl(text)); }

const SocketAddress kProxy("127.0.0.1", 1080);

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values)
    bytes.push_back(static_cast<char>(v));
  return bytes;
}

TEST(SocksProxyFakeTest, HandshakeWithPasswordAndSplitReplies) {
  auto *fake = new FakeAsyncSocket();
  AsyncSocksProxySocket socks(fake, kProxy, "bob", Password("pw"));
  SocketEventRecorder events;
  events.Watch(&socks);
  SocketAddress destination;
  destination.SetIP("example.org");
  destination.SetPort(443);
  ASSERT_EQ(0, socks.Connect(destination));
  fake->FireConnect();
  EXPECT_EQ(Bytes({5, 2, 0, 2}), fake->sent());

  fake->QueueInput(Bytes({5, 2}));
  fake->FireRead();
  EXPECT_EQ(Bytes({5, 2, 0, 2, 1, 3, 'b', 'o', 'b', 2, 'p', 'w'}), fake->sent());

  fake->QueueInput(Bytes({5, 0})); // version 5 accepted like 1
  fake->FireRead();
  const std::string connect = Bytes({5, 1, 0, 3, 11}) + "example.org" + Bytes({1, 187});
  EXPECT_EQ(connect, fake->sent().substr(12));

  fake->QueueInput(Bytes({5, 0, 0}));
  fake->FireRead();
  EXPECT_EQ(0, events.connects);
  fake->QueueInput(Bytes({1, 10, 0, 0, 1, 0x1f, 0x90}) + "data");
  fake->FireRead();
  EXPECT_EQ(1, events.connects);
  EXPECT_EQ(1, events.reads);
  EXPECT_EQ(Socket::CS_CONNECTED, socks.GetState());
  char buffer[8];
  ASSERT_EQ(4, socks.Recv(buffer, sizeof(buffer)));
  EXPECT_EQ("data", std::string(buffer, 4));
}

TEST(SocksProxyFakeTest, WithoutUserOffersOnlyNoAuthentication) {
  auto *fake = new FakeAsyncSocket();
  AsyncSocksProxySocket socks(fake, kProxy, "", Password(""));
  socks.Connect(SocketAddress("10.0.0.1", 80));
  fake->FireConnect();
  EXPECT_EQ(Bytes({5, 1, 0}), fake->sent());
  fake->QueueInput(Bytes({5, 0}));
  fake->FireRead();
  EXPECT_EQ(Bytes({5, 1, 0, 5, 1, 0, 1, 10, 0, 0, 1, 0, 80}), fake->sent());
}

TEST(SocksProxyFakeTest, FailuresCloseWithTheirErrors) {
  struct Case {
    const char *name;
    std::vector<std::string> replies;
    int error;
  } cases[] = {
      {"wrong version", {Bytes({4, 0})}, 0},
      {"no acceptable method", {Bytes({5, 0xff})}, 0},
      {"credentials refused", {Bytes({5, 2}), Bytes({1, 1})}, kSocketErrorAccess},
      {"connect refused", {Bytes({5, 2}), Bytes({1, 0}), Bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0})}, 0},
      {"unknown address type", {Bytes({5, 2}), Bytes({1, 0}), Bytes({5, 0, 0, 9, 0, 0})}, 0},
      {"HTTP garbage", {"HTTP/1.1 400 Bad Request\r\n\r\n"}, 0},
  };
  for (const Case &c : cases) {
    auto *fake = new FakeAsyncSocket();
    AsyncSocksProxySocket socks(fake, kProxy, "bob", Password("pw"));
    SocketEventRecorder events;
    events.Watch(&socks);
    socks.Connect(SocketAddress("10.0.0.1", 443));
    fake->FireConnect();
    for (const std::string &reply : c.replies) {
      fake->QueueInput(reply);
      fake->FireRead();
    }
    EXPECT_EQ(1, events.closes) << c.name;
    EXPECT_EQ(c.error, events.close_error) << c.name;
    EXPECT_EQ(kSocketErrorAccess, socks.GetError()) << c.name;
    EXPECT_EQ(Socket::CS_CLOSED, socks.GetState()) << c.name;
  }
}

TEST(SocksProxyFakeTest, OverlongCredentialsAreRefused) {
  struct Case {
    std::string user;
    std::string password;
  } cases[] = {{std::string(256, 'u'), "pw"}, {"bob", std::string(256, 'p')}};
  for (const Case &c : cases) {
    auto *fake = new FakeAsyncSocket();
    AsyncSocksProxySocket socks(fake, kProxy, c.user, Password(c.password));
    EXPECT_EQ(-1, socks.Connect(SocketAddress("10.0.0.1", 443)));
    EXPECT_EQ(kSocketErrorInvalid, socks.GetError());
    EXPECT_EQ(Socket::CS_CLOSED, fake->GetState()) << "nothing was sent to the proxy";
  }
  auto *fake = new FakeAsyncSocket();
  AsyncSocksProxySocket socks(fake, kProxy, std::string(255, 'u'), Password(std::string(255, 'p')));
  EXPECT_EQ(0, socks.Connect(SocketAddress("10.0.0.1", 443)));
}

class SocksProxyRealTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!SocksProxy::Available())
      GTEST_SKIP() << "microsocks is not installed (package microsocks)";
    socks_ = std::make_unique<SocksProxy>("carol", "s3cret");
    ASSERT_TRUE(socks_->Start());
    echo_ = std::make_unique<TcpTestServer>(&server_);
  }

  std::unique_ptr<AsyncSocksProxySocket> Connect(const std::string &password,
                                                 SocketEventRecorder *events) {
    auto socks = std::make_unique<AsyncSocksProxySocket>(
        server_.CreateAsyncSocket(SocketFactory::kStream),
        SocketAddress("127.0.0.1", socks_->port()), "carol", Password(password));
    events->Watch(socks.get());
    socks->Connect(SocketAddress("127.0.0.1", echo_->address().port()));
    EXPECT_TRUE(WaitUntil(&server_, [&] { return events->connects + events->closes > 0; }));
    return socks;
  }

  PhysicalSocketServer server_;
  std::unique_ptr<SocksProxy> socks_;
  std::unique_ptr<TcpTestServer> echo_;
};

TEST_F(SocksProxyRealTest, RightPasswordTunnels) {
  SocketEventRecorder events;
  auto socks = Connect("s3cret", &events);
  ASSERT_EQ(1, events.connects);
  ASSERT_EQ(4, socks->Send("pong", 4));
  ASSERT_TRUE(WaitUntil(&server_, [&] { return events.reads > 0; }));
  char buffer[8];
  ASSERT_EQ(4, socks->Recv(buffer, sizeof(buffer)));
  EXPECT_EQ("pong", std::string(buffer, 4));
}

TEST_F(SocksProxyRealTest, WrongPasswordIsRejected) {
  SocketEventRecorder events;
  auto socks = Connect("nope", &events);
  EXPECT_EQ(0, events.connects);
  EXPECT_EQ(1, events.closes);
  EXPECT_EQ(kSocketErrorAccess, socks->GetError());
}

} // namespace
} // namespace talk_base
