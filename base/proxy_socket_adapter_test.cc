#include "base/proxy_socket_adapter.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/ssl_socket_factory.h"
#include "base/thread.h"

namespace talk_base {
namespace {

TEST(ProxySocketAdapterTest, StatesBeforeAndAfterCloseDuringDetection) {
  AutoThread main;
  SslSocketFactory factory(main.socketserver(), "vpstat");
  std::unique_ptr<AsyncSocket> socket(factory.CreateAsyncSocket(SocketFactory::kStream));
  EXPECT_EQ(-1, socket->Connect(SocketAddress()));
  EXPECT_EQ(10049, socket->GetError());
  EXPECT_EQ(Socket::CS_CLOSED, socket->GetState());
  EXPECT_EQ(-1, socket->Connect(SocketAddress("127.0.0.1", 9)));
  EXPECT_EQ(Socket::CS_CONNECTING, socket->GetState());
  EXPECT_EQ(10035, socket->GetError());
  socket->Close();
  EXPECT_EQ(Socket::CS_CLOSED, socket->GetState());
  EXPECT_EQ(10049, socket->GetError());
}

} // namespace
} // namespace talk_base
