#include "base/auto_detect_proxy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "base/proxy_socket_adapter.h"
#include "base/ssl_socket_factory.h"
#include "base/thread.h"
#include "testing/socket_event_recorder.h"
#include "testing/socks_proxy.h"
#include "testing/squid_proxy.h"
#include "testing/tcp_test_server.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"

namespace talk_base {
namespace {

constexpr int kWaitMs = 20000;

// Detection runs on a worker; the test thread keeps serving its own sockets meanwhile.
class AutoDetectProxyTest : public ::testing::Test, public sigslot::has_slots {
protected:
  void SetUp() override {
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"})
      unsetenv(name);
  }

  ProxyKind Detect(const std::string &proxy_variable) {
    setenv("all_proxy", proxy_variable.c_str(), 1);
    return DetectAs("vpstat").type;
  }

  ProxyInfo DetectAs(const std::string &user_agent) {
    auto *detector = new AutoDetectProxy(user_agent);
    detector->set_server_url("https://www.example.org/");
    detector->SignalWorkDone.connect(this, &AutoDetectProxyTest::OnDone);
    done_ = false;
    detector->Start();
    EXPECT_TRUE(WaitUntil(
        &main_, [&] { return done_; }, kWaitMs));
    const ProxyInfo proxy = detector->proxy();
    detector->Release();
    return proxy;
  }

  void OnDone(SignalThread *) { done_ = true; }

  bool Pump(const std::function<bool()> &condition) {
    return WaitUntil(&main_, condition, kWaitMs);
  }

  AutoThread main_;
  bool done_ = false;
};

TEST_F(AutoDetectProxyTest, ProbesTellTheKind) {
  if (!SquidProxy::Available() || !SocksProxy::Available())
    GTEST_SKIP() << "squid or microsocks is not installed";
  SquidProxy squid(SquidProxy::Auth::Basic, "u", "p");
  ASSERT_TRUE(squid.Start()) << squid.error();
  SocksProxy socks("u", "p");
  ASSERT_TRUE(socks.Start());
  // squid answers the CONNECT probe with a 407 status line: an HTTP proxy.
  EXPECT_EQ(ProxyKind::Https, Detect("127.0.0.1:" + std::to_string(squid.port())));
  // microsocks drops the CONNECT probe and answers the SOCKS greeting.
  EXPECT_EQ(ProxyKind::Socks5, Detect("127.0.0.1:" + std::to_string(socks.port())));
  // A kind the variable names is not probed.
  EXPECT_EQ(ProxyKind::Socks5, Detect("socks5://127.0.0.1:1"));
}

TEST_F(AutoDetectProxyTest, UrlShapedProxyHostLosesItsSchemeAndKeepsItsPort) {
  TempFolder home;
  const char *saved_home = getenv("HOME");
  const std::string old_home = saved_home ? saved_home : "";
  setenv("HOME", home.path().c_str(), 1);
  ASSERT_EQ(0, system(("mkdir -p " + home.path() + ".mozilla/firefox/p").c_str()));
  ASSERT_TRUE(home.WriteFile(".mozilla/firefox/profiles.ini", "[Profile0]\nPath=p\n"));
  ASSERT_TRUE(home.WriteFile(".mozilla/firefox/p/prefs.js",
                             "user_pref(\"network.proxy.type\", 1);\n"
                             "user_pref(\"network.proxy.http\", \"http://proxy.lan\");\n"
                             "user_pref(\"network.proxy.http_port\", 3128);\n"));
  const ProxyInfo proxy = DetectAs("Mozilla/5.0 Firefox/120.0");
  setenv("HOME", old_home.c_str(), 1);
  EXPECT_EQ(ProxyKind::Https, proxy.type);
  EXPECT_EQ("proxy.lan", proxy.address.hostname());
  EXPECT_EQ(3128, proxy.address.port());
}

TEST_F(AutoDetectProxyTest, SilentProxyStaysUnknown) {
  TcpTestServer silent(main_.socketserver());
  silent.set_handler([](const std::string &) { return std::string(); });
  EXPECT_EQ(ProxyKind::Unknown, Detect("127.0.0.1:" + std::to_string(silent.address().port())));
}

TEST_F(AutoDetectProxyTest, AdapterConnectsThroughTheDetectedProxy) {
  if (!SocksProxy::Available())
    GTEST_SKIP() << "microsocks is not installed";
  SocksProxy socks("carol", "s3cret");
  ASSERT_TRUE(socks.Start());
  TcpTestServer echo(main_.socketserver());
  struct Case {
    const char *name;
    std::string variable; // empty: direct
  } cases[] = {
      {"direct", ""},
      {"socks", "socks5://carol:s3cret@127.0.0.1:" + std::to_string(socks.port())},
  };
  for (const Case &c : cases) {
    if (c.variable.empty())
      unsetenv("all_proxy");
    else
      setenv("all_proxy", c.variable.c_str(), 1);
    SslSocketFactory factory(main_.socketserver(), "vpstat");
    std::unique_ptr<AsyncSocket> socket(factory.CreateAsyncSocket(SocketFactory::kStream));
    ASSERT_NE(nullptr, dynamic_cast<ProxySocketAdapter *>(socket.get())) << c.name;
    SocketEventRecorder events;
    events.Watch(socket.get());
    EXPECT_EQ(-1, socket->Connect(SocketAddress("127.0.0.1", echo.address().port())));
    EXPECT_EQ(Socket::CS_CONNECTING, socket->GetState()) << c.name;
    ASSERT_TRUE(Pump([&] { return events.connects + events.closes > 0; })) << c.name;
    ASSERT_EQ(1, events.connects) << c.name << " close " << events.close_error;
    ASSERT_EQ(2, socket->Send("hi", 2));
    ASSERT_TRUE(Pump([&] { return events.reads > 0; })) << c.name;
    char buffer[4];
    EXPECT_EQ(2, socket->Recv(buffer, sizeof(buffer))) << c.name;
  }
}

} // namespace
} // namespace talk_base
