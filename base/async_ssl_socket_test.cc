#include "base/async_ssl_socket.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fake_async_socket.h"
#include "testing/socket_event_recorder.h"

namespace talk_base {
namespace {

const std::string kReply(reinterpret_cast<const char *>(AsyncSSLSocket::kServerHello),
                         sizeof(AsyncSSLSocket::kServerHello));

TEST(AsyncSSLSocketTest, GreetingAndReply) {
  struct Case {
    const char *name;
    std::vector<std::string> input;
    int connects;
    int reads;
    int closes;
  } cases[] = {
      {"short reply waits", {kReply.substr(0, 78)}, 0, 0, 0},
      {"split reply", {kReply.substr(0, 40), kReply.substr(40)}, 1, 0, 0},
      {"reply and data", {kReply + "data"}, 1, 1, 0},
      {"wrong reply", {std::string(79, 'x')}, 0, 0, 1},
  };
  for (const Case &c : cases) {
    auto *fake = new FakeAsyncSocket();
    AsyncSSLSocket ssl(fake);
    SocketEventRecorder events;
    events.Watch(&ssl);
    ssl.Connect(SocketAddress("10.0.0.1", 443));
    fake->FireConnect();
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(AsyncSSLSocket::kClientHello), 72),
              fake->sent())
        << c.name;
    for (const std::string &chunk : c.input) {
      fake->QueueInput(chunk);
      fake->FireRead();
    }
    EXPECT_EQ(c.connects, events.connects) << c.name;
    EXPECT_EQ(c.reads, events.reads) << c.name;
    EXPECT_EQ(c.closes, events.closes) << c.name;
    if (c.reads) {
      char buffer[8];
      ASSERT_EQ(4, ssl.Recv(buffer, sizeof(buffer))) << c.name;
      EXPECT_EQ("data", std::string(buffer, 4)) << c.name;
    }
  }
}

} // namespace
} // namespace talk_base
