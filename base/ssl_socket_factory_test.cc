#include "base/ssl_socket_factory.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/async_https_proxy_socket.h"
#include "base/async_socks_proxy_socket.h"
#include "base/logging_socket_adapter.h"
#include "base/physical_socket_server.h"
#include "base/proxy_socket_adapter.h"
#include "base/tls_socket_adapter.h"

namespace talk_base {
namespace {

TEST(SslSocketFactoryTest, StacksAdaptersForTheRecord) {
  PhysicalSocketServer server;
  struct Case {
    const char *name;
    ProxyKind kind;
    const char *user;
    const char *tls_host;
    const char *label;
    const std::type_info &outermost;
  } cases[] = {
      {"direct", ProxyKind::None, "", "", "", typeid(PhysicalSocketServer)},
      {"https", ProxyKind::Https, "", "", "", typeid(AsyncHttpsProxySocket)},
      {"unknown as https", ProxyKind::Unknown, "", "", "", typeid(AsyncHttpsProxySocket)},
      {"socks", ProxyKind::Socks5, "u", "", "", typeid(AsyncSocksProxySocket)},
      {"tls", ProxyKind::Https, "", "h", "", typeid(TlsSocketAdapter)},
      {"logged", ProxyKind::Https, "", "", "l", typeid(LoggingSocketAdapter)},
      // Logging would show the authorization line sent to the proxy: none is stacked.
      {"credentials not logged", ProxyKind::Https, "u", "", "l", typeid(AsyncHttpsProxySocket)},
  };
  for (const Case &c : cases) {
    SslSocketFactory factory(&server, "ua");
    ProxyInfo proxy;
    proxy.type = c.kind;
    proxy.address = SocketAddress("127.0.0.1", 3128);
    proxy.username = c.user;
    factory.SetProxy(proxy);
    factory.UseSSL(c.tls_host);
    factory.SetLogging(1, c.label, false);
    std::unique_ptr<AsyncSocket> socket(factory.CreateAsyncSocket(SocketFactory::kStream));
    ASSERT_NE(nullptr, socket) << c.name;
    if (c.outermost == typeid(PhysicalSocketServer)) {
      EXPECT_EQ(nullptr, dynamic_cast<AsyncSocketAdapter *>(socket.get())) << c.name;
    } else {
      EXPECT_TRUE(typeid(*socket) == c.outermost) << c.name << ": " << typeid(*socket).name();
    }
  }
  SslSocketFactory detecting(&server, "ua");
  std::unique_ptr<AsyncSocket> socket(detecting.CreateAsyncSocket(SocketFactory::kStream));
  EXPECT_NE(nullptr, dynamic_cast<ProxySocketAdapter *>(socket.get()));
}

} // namespace
} // namespace talk_base
