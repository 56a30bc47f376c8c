#include "base/async_http_request.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/memory_stream.h"
#include "base/thread.h"
#include "testing/nginx_server.h"
#include "testing/squid_proxy.h"
#include "testing/tcp_test_server.h"
#include "testing/test_certificates.h"
#include "testing/wait_until.h"

namespace talk_base {
namespace {

constexpr int kWaitMs = 20000;

std::string Body(HttpResponseData &response) {
  size_t size = 0;
  response.document->GetSize(&size);
  response.document->Seek(0);
  std::string text(size, '\0');
  if (size)
    response.document->Read(&text[0], size, nullptr, nullptr);
  return text;
}

class AsyncHttpRequestTest : public ::testing::Test, public sigslot::has_slots {
protected:
  AsyncHttpRequestTest() : peer_(main_.socketserver()) {}

  AsyncHttpRequest *Create(const std::string &host, int port, const std::string &path) {
    auto *request = new AsyncHttpRequest("vpstat");
    request->set_host(host);
    request->set_port(port);
    request->request().verb = HV_GET;
    request->request().path = path;
    request->response().document.reset(new MemoryStream());
    request->SignalWorkDone.connect(this, &AsyncHttpRequestTest::OnDone);
    return request;
  }

  // Runs the thread's queue until `count` reports arrived or the bound passes.
  bool PumpUntilDone(int count, int wait_ms = kWaitMs) {
    return WaitUntil(
        &main_, [&] { return done_ >= count; }, wait_ms);
  }

  void OnDone(AsyncHttpRequest *request) {
    ++done_;
    status_ = request->response().scode;
    body_ = request->response().document ? Body(request->response()) : std::string();
    if (release_in_slot_)
      request->Release();
  }

  AutoThread main_;
  TcpTestServer peer_;
  int done_ = 0;
  uint32_t status_ = 0;
  std::string body_;
  bool release_in_slot_ = true;
};

TEST_F(AsyncHttpRequestTest, StalledServerTimesOutOnce) {
  struct Case {
    const char *name;
    std::string answer; // sent once the request is in, then nothing more
  } cases[] = {
      {"silent", ""},
      {"body never ends", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc"},
      {"headers never end", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n"},
  };
  for (const Case &c : cases) {
    TcpTestServer peer(main_.socketserver());
    peer.set_handler([&](const std::string &in) {
      return in.find("\r\n\r\n") != std::string::npos ? c.answer : std::string();
    });
    AsyncHttpRequest *request = Create("127.0.0.1", peer.address().port(), "/vpstat?id=1");
    request->set_timeout(200);
    done_ = 0;
    request->Start();
    request->Start(); // ignored
    ASSERT_TRUE(PumpUntilDone(1)) << c.name;
    EXPECT_EQ(500u, status_) << c.name << ": the partial answer is cleared";
    EXPECT_EQ("", body_) << c.name;
    // A late answer reaches an aborted connection: nothing more is reported.
    main_.ProcessMessages(300);
    EXPECT_EQ(1, done_) << c.name;
  }
}

TEST_F(AsyncHttpRequestTest, AnswerAndLateRelease) {
  peer_.set_handler([](const std::string &in) {
    return in.find("\r\n\r\n") != std::string::npos
               ? std::string("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\n"
                             "Content-Length: 2\r\n\r\nno")
               : std::string();
  });
  release_in_slot_ = false;
  AsyncHttpRequest *request = Create("127.0.0.1", peer_.address().port(), "/vpstat?id=1&data=x");
  request->Start();
  ASSERT_TRUE(PumpUntilDone(1));
  EXPECT_EQ(302u, status_) << "redirects are not followed";
  EXPECT_EQ("no", body_);
  request->Release(); // after the report: must still be freed (the leak check would see it)
  main_.ProcessMessages(0);
}

TEST_F(AsyncHttpRequestTest, PortEightyThroughAnHttpProxyUsesTheAbsoluteUri) {
  peer_.set_handler([](const std::string &in) {
    return in.find("\r\n\r\n") != std::string::npos
               ? std::string("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n")
               : std::string();
  });
  AsyncHttpRequest *request = Create("stat.example.org", 80, "/vpstat?id=7&data=abc");
  ProxyInfo proxy;
  proxy.type = ProxyKind::Https;
  proxy.address = SocketAddress("127.0.0.1", peer_.address().port());
  request->set_proxy(proxy);
  request->Start();
  ASSERT_TRUE(PumpUntilDone(1));
  EXPECT_EQ(200u, status_);
  EXPECT_EQ(0u, peer_.received(0).find("GET http://stat.example.org/vpstat?id=7&data=abc "
                                       "HTTP/1.0\r\n"))
      << peer_.received(0);
  EXPECT_NE(std::string::npos, peer_.received(0).find("Proxy-Connection: Keep-Alive\r\n"));
}

TEST_F(AsyncHttpRequestTest, DestroyWhileRunningReportsNothing) {
  peer_.set_handler([](const std::string &) { return std::string(); });
  AsyncHttpRequest *request = Create("127.0.0.1", peer_.address().port(), "/");
  request->set_timeout(50);
  request->Start();
  main_.ProcessMessages(10);
  request->Destroy();
  main_.ProcessMessages(100);
  EXPECT_EQ(0, done_);
}

// TLS to a real nginx with a certificate from a CA the test makes.
class AsyncHttpsRequestTest : public AsyncHttpRequestTest {
protected:
  void SetUp() override {
    if (!NginxServer::Available() || !TestCertificates::Available())
      GTEST_SKIP() << "nginx or openssl is not installed (packages nginx-light, openssl)";
    ASSERT_TRUE(certificates_.Make());
    nginx_.AddFile("stat.txt", "secure answer");
    nginx_.EnableTls(certificates_.server_certificate(), certificates_.server_key());
    ASSERT_TRUE(nginx_.Start()) << nginx_.Log();
  }

  uint32_t Fetch(const std::string &host, const std::string &trust_store, bool ignore_bad) {
    AsyncHttpRequest *request = Create(host, nginx_.tls_port(), "/stat.txt");
    request->set_secure(true);
    request->factory().SetTrustStore(trust_store);
    request->factory().SetIgnoreBadCertificate(ignore_bad);
    done_ = 0;
    body_.clear();
    request->Start();
    EXPECT_TRUE(PumpUntilDone(1)) << host;
    return status_;
  }

  TestCertificates certificates_;
  NginxServer nginx_;
};

TEST_F(AsyncHttpsRequestTest, ThroughAnAuthenticatingProxy) {
  if (!SquidProxy::Available())
    GTEST_SKIP() << "squid or its auth helpers are not installed (package squid)";
  SquidProxy squid(SquidProxy::Auth::Digest, "alice", "wonder land");
  ASSERT_TRUE(squid.Start()) << squid.error();
  struct Case {
    const char *name;
    const char *password;
    uint32_t status;
  } cases[] = {
      {"right password", "wonder land", 200},
      {"wrong password", "nope", 500},
  };
  for (const Case &c : cases) {
    AsyncHttpRequest *request = Create("localhost", nginx_.tls_port(), "/stat.txt");
    request->set_secure(true);
    request->factory().SetTrustStore(certificates_.ca());
    ProxyInfo proxy;
    proxy.type = ProxyKind::Https;
    proxy.address = SocketAddress("127.0.0.1", squid.port());
    proxy.username = "alice";
    proxy.password = CryptString(InsecureCryptStringImpl(c.password));
    request->set_proxy(proxy);
    done_ = 0;
    body_.clear();
    request->Start();
    ASSERT_TRUE(PumpUntilDone(1)) << c.name << "\n" << squid.Log();
    // The tunnel carries TLS end to end: the certificate is checked against the server's name.
    EXPECT_EQ(c.status, status_) << c.name << "\n" << squid.Log();
    EXPECT_EQ(c.status == 200 ? "secure answer" : "", body_) << c.name;
  }
}

TEST_F(AsyncHttpsRequestTest, VerifiesTheCertificate) {
  struct Case {
    const char *name;
    std::string host;
    bool right_ca;
    bool ignore_bad;
    uint32_t status;
  } cases[] = {
      {"trusted", "localhost", true, false, 200},
      {"other CA", "localhost", false, false, 500},
      {"other CA ignored", "localhost", false, true, 200},
      {"other host name", "127.0.0.1", true, false, 500},
      {"other host name ignored", "127.0.0.1", true, true, 200},
  };
  for (const Case &c : cases) {
    const uint32_t status =
        Fetch(c.host, c.right_ca ? certificates_.ca() : certificates_.other_ca(), c.ignore_bad);
    EXPECT_EQ(c.status, status) << c.name;
    if (c.status == 200) {
      EXPECT_EQ("secure answer", body_) << c.name;
    }
  }
}

} // namespace
} // namespace talk_base
