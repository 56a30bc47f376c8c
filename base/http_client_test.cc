/*
 * Runs an HttpClient through whole exchanges against nginx, a scripted TCP server, a disk cache
 * and squid, and checks the outcome. In most tests Fetch resets the fixture's client, starts a
 * request and drives the socket server until OnComplete has recorded the error; the test then
 * reads status and body from the client's own response object. Client, pool and socket server are
 * shared by the fetches of one test, so connection reuse and caching show up as counts kept by the
 * peer. The squid tests build a new client for each fetch instead. Everything runs on one thread,
 * so nothing progresses unless WaitUntil is pumping the socket server.
 */
#include "base/http_client.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "base/disk_cache.h"
#include "base/memory_stream.h"
#include "base/physical_socket_server.h"
#include "base/reuse_socket_pool.h"
#include "base/ssl_socket_factory.h"
#include "testing/nginx_server.h"
#include "testing/ntlm_challenge.h"
#include "testing/squid_proxy.h"
#include "testing/tcp_test_server.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"

namespace talk_base {
namespace {

// Returns the whole document as a string, wherever the stream's position was left. A response
// without a document gives the same empty string as an empty document, so callers can't tell the
// two apart.
std::string Body(HttpResponseData &response) {
  if (!response.document)
    return std::string();
  size_t size = 0;
  response.document->GetSize(&size);
  // The client has just written the stream, so reading without going back to the start would begin
  // after the data.
  response.document->Seek(0);
  std::string text(size, '\0');
  if (size)
    response.document->Read(&text[0], size, nullptr, nullptr);
  return text;
}

// Builds a body in which each byte depends on its position, so lost, repeated or reordered blocks
// change the text. The i / 1000 term breaks the 26-byte cycle of i * 7: index 0 gives 'a', 1 gives
// 'h', and 1000 gives (7000 + 1) % 26 = 7, again 'h', where 7000 alone would give 'g'.
std::string Pattern(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i)
    text[i] = static_cast<char>('a' + (i * 7 + i / 1000) % 26);
  return text;
}

// One client over one reused connection, driven on the test thread.
class HttpClientTest : public ::testing::Test, public sigslot::has_slots {
protected:
  // Each member takes a pointer to the one before it, so the declaration order server_, pool_,
  // client_ matters: they are built in that order and destroyed in reverse.
  HttpClientTest() : pool_(&server_), client_("telvo-test", &pool_) {
    client_.SignalRequestComplete.connect(this, &HttpClientTest::OnComplete);
  }

  // Runs one exchange; false when it did not end in time.
  bool Fetch(const SocketAddress &server, const std::string &path, HttpVerb verb = HV_GET) {
    client_.response().clear(true);
    client_.request().verb = verb;
    client_.request().path = path;
    // A new stream for each exchange keeps Body from seeing bytes of an earlier answer.
    client_.response().document.reset(new MemoryStream());
    client_.set_server(server);
    // Zeroed before start(), so a completion signalled from inside start() is counted as well.
    completions_ = 0;
    client_.start();
    // True means only that the exchange ended, also when it ended in an error. Tests therefore
    // check error_ separately.
    return WaitUntil(
        &server_, [&] { return completions_ > 0; }, 20000);
  }

  void OnComplete(HttpClient *, HttpError error) {
    ++completions_;
    error_ = error;
  }

  // Declared first so that it outlives the pool and the client, which work through it.
  PhysicalSocketServer server_;
  ReuseSocketPool pool_;
  HttpClient client_;
  int completions_ = 0;
  HttpError error_ = HE_NONE;
};

// Starts a private nginx for each test and skips the test when nginx is absent. GTEST_SKIP in
// SetUp also keeps the test body from running.
class HttpClientNginxTest : public HttpClientTest {
protected:
  void SetUp() override {
    if (!NginxServer::Available())
      GTEST_SKIP() << "nginx is not installed (package nginx-light)";
    ASSERT_TRUE(nginx_.AddFile("hello.txt", "hello, world\n"));
    // The 17 extra bytes (5242897 in all) make the length no multiple of a usual buffer size, so
    // the last read is a partial one.
    ASSERT_TRUE(nginx_.AddFile("large.bin", Pattern(5 * 1024 * 1024 + 17)));
    // The variable x has no value, so nginx puts in the default and the page reads "begin middle
    // end". As the page is put together while it is sent, its length isn't known beforehand, which
    // leads to a chunked answer.
    ASSERT_TRUE(
        nginx_.AddFile("ssi/page.txt", "begin <!--# echo var=\"x\" default=\"middle\" --> end"));
    ASSERT_TRUE(nginx_.Start()) << nginx_.Log();
    address_ = SocketAddress("127.0.0.1", nginx_.port());
  }

  NginxServer nginx_;
  SocketAddress address_;
};

// Sends all rows through one client, so each row also checks that the previous exchange left
// nothing behind. The two redirect paths must end with the body of hello.txt and code 200, which
// shows that the client followed them by itself.
TEST_F(HttpClientNginxTest, FetchesFiles) {
  struct Case {
    const char *path;
    HttpVerb verb;
    uint32_t code;
    std::string body;
  } cases[] = {
      {"/hello.txt", HV_GET, 200, "hello, world\n"},
      {"/hello.txt", HV_HEAD, 200, ""},
      {"/missing.txt", HV_GET, 404, ""},
      {"/ssi/page.txt", HV_GET, 200, "begin middle end"},
      {"/large.bin", HV_GET, 200, Pattern(5 * 1024 * 1024 + 17)},
      {"/redirect", HV_GET, 200, "hello, world\n"},
      {"/see-other", HV_GET, 200, "hello, world\n"},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(Fetch(address_, c.path, c.verb)) << c.path;
    EXPECT_EQ(HE_NONE, error_) << c.path;
    EXPECT_EQ(c.code, client_.response().scode) << c.path;
    // The 404 row is left out because nginx sends an error page of its own, so the empty body in
    // the table isn't what arrives.
    if (c.code == 200) {
      // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print the strings, which for
      // /large.bin are over five megabytes each.
      EXPECT_TRUE(Body(client_.response()) == c.body) << c.path;
    }
  }
  std::string encoding;
  ASSERT_TRUE(Fetch(address_, "/ssi/page.txt"));
  // Confirms that the SSI row above really went through chunked decoding and not through a plain
  // Content-Length body.
  EXPECT_TRUE(client_.response().HasHeader(HH_TRANSFER_ENCODING, &encoding));
  EXPECT_EQ("chunked", encoding);
}

// The server answers /connection with a number, which must be the same before and after an
// unrelated request. A new connection in between would change it.
TEST_F(HttpClientNginxTest, ReusesTheConnection) {
  ASSERT_TRUE(Fetch(address_, "/connection"));
  const std::string first = Body(client_.response());
  ASSERT_TRUE(Fetch(address_, "/hello.txt"));
  ASSERT_TRUE(Fetch(address_, "/connection"));
  // Going through stoi and back demands a plain decimal number: a first body that doesn't start
  // with one makes stoi throw, and trailing text in the second body fails the comparison.
  EXPECT_EQ(std::to_string(std::stoi(first)), Body(client_.response()));
}

// Running out of redirects is not an error: the exchange completes with HE_NONE and hands over the
// last 302 as the answer.
TEST_F(HttpClientNginxTest, RedirectsAreBounded) {
  ASSERT_TRUE(Fetch(address_, "/loop"));
  EXPECT_EQ(HE_NONE, error_);
  EXPECT_EQ(302u, client_.response().scode);
  // With following switched off, the path that gave 200 in FetchesFiles must now give the bare
  // 302.
  client_.set_redirect_action(HttpClient::REDIRECT_NEVER);
  ASSERT_TRUE(Fetch(address_, "/redirect"));
  EXPECT_EQ(302u, client_.response().scode);
}

TEST_F(HttpClientNginxTest, CachesAndRevalidates) {
  // Declared before the cache, so the directory is still there when the cache is destroyed.
  TempFolder folder;
  DiskCache cache;
  ASSERT_TRUE(cache.Initialize(folder.path() + "cache", 1 << 20));
  client_.set_cache(&cache);
  // nginx sends Last-Modified and ETag and no expiry: stored, then revalidated with a 304.
  ASSERT_TRUE(Fetch(address_, "/hello.txt"));
  EXPECT_EQ(200u, client_.response().scode);
  // The key is the verb, an underscore and the full URL. The port is part of it because it is not
  // 80.
  EXPECT_TRUE(
      cache.HasResource("GET_http://127.0.0.1:" + std::to_string(nginx_.port()) + "/hello.txt"));
  ASSERT_TRUE(Fetch(address_, "/hello.txt"));
  EXPECT_EQ(HE_NONE, error_);
  // The server's 304 stays hidden from the caller, who sees the stored 200.
  EXPECT_EQ(200u, client_.response().scode);
  EXPECT_EQ("hello, world\n", Body(client_.response())) << "a 304 must deliver the stored body";
  // Shows that the second fetch was a conditional request and not an answer straight from the
  // cache. The client leaves the header it added in its request object, where the test can see it.
  EXPECT_TRUE(client_.request().HasHeader(HH_IF_NONE_MATCH, nullptr));
}

// A hand-written server for answers no real server gives.
class HttpClientMalformedTest : public HttpClientTest {
protected:
  // server_ belongs to the base fixture, so it exists before peer_ is built and outlives it.
  HttpClientMalformedTest() : peer_(&server_) {}
  TcpTestServer peer_;
};

// Shows which code goes with which failure. A status line that can't be parsed leaves 500, while a
// fault in the body keeps the 200 already read. The huge length, 10^12, doesn't fit in 32 bits and
// must still count as a body cut short, not as a protocol error. The chunk size has more hex
// digits than the sixteen a 64-bit number holds. The interim row sends two answers at once, and
// the 100 must be skipped.
TEST_F(HttpClientMalformedTest, BadAnswersEndWithErrors) {
  struct Case {
    const char *name;
    std::string answer;
    bool close;
    HttpError error;
    uint32_t code;
  } cases[] = {
      {"garbage status", "SSH-2.0-OpenSSH_9\r\n\r\n", true, HE_PROTOCOL, 500},
      {"short body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc", true, HE_DISCONNECTED,
       200},
      {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\nabc", true,
       HE_DISCONNECTED, 200},
      {"chunk overflow",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n", true,
       HE_PROTOCOL, 200},
      {"interim answer",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false,
       HE_NONE, 200},
  };
  for (const Case &c : cases) {
    // A new server for each row, and so a new address, keeps a pooled connection from one row out
    // of the next.
    TcpTestServer peer(&server_);
    peer.set_handler([&](const std::string &in) {
      // An empty string means no answer yet. The request may come in pieces, so the handler waits
      // for the blank line that ends the headers.
      return in.find("\r\n\r\n") != std::string::npos ? c.answer : std::string();
    });
    peer.set_close_after_answer(c.close);
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Fetch(peer.address(), "/x"));
    EXPECT_EQ(c.error, error_) << c.name;
    EXPECT_EQ(c.code, client_.response().scode) << c.name;
  }
}

// The peer sends a lone "x", which never becomes a status line, and closes. The client must
// connect once more and then give up, so two connections and HE_DISCONNECTED are expected.
TEST_F(HttpClientMalformedTest, RequestHeadersAndOneRetry) {
  peer_.set_handler([](const std::string &in) {
    return in.find("\r\n\r\n") != std::string::npos ? std::string("x") : std::string();
  });
  peer_.set_close_after_answer(true);
  ASSERT_TRUE(Fetch(peer_.address(), "/index.html"));
  EXPECT_EQ(2, peer_.accepted()) << "one reconnect after a close without an answer";
  EXPECT_EQ(HE_DISCONNECTED, error_);
  // Compares the first connection's bytes in full, so the order of the headers, the zero
  // Content-Length on a GET and the port in Host are all fixed here. A header added to the
  // client's defaults breaks this test.
  EXPECT_EQ("GET /index.html HTTP/1.1\r\nConnection: Keep-Alive\r\nContent-Length: 0\r\nHost: "
            "127.0.0.1:" +
                std::to_string(peer_.address().port()) + "\r\nUser-Agent: telvo-test\r\n\r\n",
            peer_.received(0));
}

// A redirect from http to https is handed to the caller as a plain 302 without an error. The peer
// must see only the first connection.
TEST_F(HttpClientMalformedTest, SecureLocationIsNotFollowed) {
  peer_.set_handler([](const std::string &in) {
    return in.find("\r\n\r\n") != std::string::npos
               ? std::string("HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:1/x\r\n"
                             "Content-Length: 0\r\n\r\n")
               : std::string();
  });
  ASSERT_TRUE(Fetch(peer_.address(), "/a"));
  EXPECT_EQ(HE_NONE, error_);
  EXPECT_EQ(302u, client_.response().scode);
  EXPECT_EQ(1, peer_.accepted());
}

// The pool holds one connection at a time. accepted() counts over the whole test: /a and /b leave
// it at 1 for peer_, /c goes to the other server, and /d brings peer_ to 2.
TEST_F(HttpClientMalformedTest, AnotherServerTakesOverThePooledConnection) {
  TcpTestServer other(&server_);
  for (TcpTestServer *peer : {&peer_, &other}) {
    peer->set_handler([](const std::string &in) {
      return in.find("\r\n\r\n") != std::string::npos
                 ? std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
                 : std::string();
    });
  }
  ASSERT_TRUE(Fetch(peer_.address(), "/a"));
  ASSERT_TRUE(Fetch(peer_.address(), "/b"));
  EXPECT_EQ(1, peer_.accepted()) << "kept for the same server";
  ASSERT_TRUE(Fetch(other.address(), "/c"));
  EXPECT_EQ(1, other.accepted());
  ASSERT_TRUE(Fetch(peer_.address(), "/d"));
  EXPECT_EQ(2, peer_.accepted()) << "the first server's connection went when the other came";
  EXPECT_EQ(HE_NONE, error_);
  EXPECT_EQ("ok", Body(client_.response()));
}

// The peer doesn't close by itself here, so the second accept comes from the client's own
// decision: an HTTP/1.0 answer without keep-alive ends the use of that connection.
TEST_F(HttpClientMalformedTest, HttpOneZeroClosesThePooledConnection) {
  peer_.set_handler([](const std::string &in) {
    return in.find("\r\n\r\n") != std::string::npos
               ? std::string("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok")
               : std::string();
  });
  ASSERT_TRUE(Fetch(peer_.address(), "/a"));
  EXPECT_EQ(HE_NONE, error_);
  ASSERT_TRUE(Fetch(peer_.address(), "/b"));
  EXPECT_EQ(2, peer_.accepted());
}

// NTLM authenticates a connection rather than a request, so all three legs must travel over the
// same socket. The peer plays both the proxy and the target.
TEST_F(HttpClientMalformedTest, ProxyNtlmLegsShareOneConnection) {
  // One answer per complete request: the bare challenge, the NTLM challenge, then the page.
  size_t answered = 0;
  peer_.set_handler([&](const std::string &in) {
    size_t requests = 0;
    // Counts the blank lines in everything received on the connection so far. The requests have no
    // body, so each blank line ends exactly one of them.
    for (size_t at = in.find("\r\n\r\n"); at != std::string::npos; at = in.find("\r\n\r\n", at + 4))
      ++requests;
    // The handler can be called again with input it has already answered. With two requests in and
    // two answered it stays silent, and the third request takes the default branch.
    if (requests <= answered)
      return std::string();
    switch (++answered) {
    case 1:
      return std::string("HTTP/1.1 407 Auth\r\nProxy-Authenticate: NTLM\r\n"
                         "Content-Length: 0\r\n\r\n");
    // The challenge comes with a four-byte body, which the client must read off before the next
    // leg. Otherwise "nope" would stand in front of the next status line.
    case 2:
      return "HTTP/1.1 407 Auth\r\nProxy-Authenticate: NTLM " + NtlmChallengeToken() +
             "\r\nContent-Length: 4\r\n\r\nnope";
    default:
      return std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    }
  });
  ProxyInfo proxy;
  proxy.type = ProxyKind::Https;
  proxy.address = peer_.address();
  proxy.username = "DOMAIN\\user";
  proxy.password = CryptString(InsecureCryptStringImpl("secret"));
  client_.set_proxy(proxy);
  ASSERT_TRUE(Fetch(peer_.address(), "/page"));
  EXPECT_EQ(HE_NONE, error_);
  EXPECT_EQ(200u, client_.response().scode);
  EXPECT_EQ("ok", Body(client_.response()));
  EXPECT_EQ(1, peer_.accepted());
  std::vector<int> legs;
  const std::string sent = peer_.received(0);
  const std::string header = "Proxy-Authorization: ";
  // Collects the NTLM message type of every Proxy-Authorization header in the order sent. The
  // first request carries no such header, so three requests give two entries, 1 and 3.
  for (size_t at = sent.find(header); at != std::string::npos; at = sent.find(header, at + 1)) {
    const size_t start = at + header.size();
    legs.push_back(NtlmMessageType(sent.substr(start, sent.find("\r\n", start) - start)));
  }
  EXPECT_EQ(std::vector<int>({1, 3}), legs) << sent;
}

// The current time in the form of an HTTP date, for answers that must count as fresh on arrival.
// The text has 29 characters, well within the buffer.
std::string HttpNow() {
  char text[64];
  const time_t now = time(nullptr);
  tm parts;
  gmtime_r(&now, &parts);
  strftime(text, sizeof(text), "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

// A scripted server whose answers may be kept for ten minutes, and a cache on disk.
class HttpClientCacheTest : public HttpClientMalformedTest {
protected:
  void SetUp() override {
    OpenCache();
    // A closed connection after each answer means that a second fetch can succeed without the
    // server only through the cache.
    peer_.set_close_after_answer(true);
  }
  // As in a later run of the program when a cache was open before.
  void OpenCache() {
    // The assignment destroys the previous cache before the new one opens the same directory. The
    // client holds the old pointer until set_cache, so this may run only between exchanges.
    cache_ = std::make_unique<DiskCache>();
    ASSERT_TRUE(cache_->Initialize(folder_.path() + "cache", 1 << 20));
    client_.set_cache(cache_.get());
  }
  // Answers every request with `body`, announced as `length` bytes.
  void Serve(const std::string &body, size_t length) {
    // Body and length are captured by value because the handler runs long after Serve has
    // returned.
    peer_.set_handler([this, body, length](const std::string &in) {
      if (in.find("\r\n\r\n") == std::string::npos)
        return std::string();
      ++answers_;
      // The date is made anew for each answer, so its age starts near zero against the 600 seconds
      // allowed. A length above body.size() makes an answer that breaks off when the connection
      // closes.
      return "HTTP/1.1 200 OK\r\nDate: " + HttpNow() +
             "\r\nCache-Control: max-age=600\r\nContent-Length: " + std::to_string(length) +
             "\r\n\r\n" + body;
    });
  }

  // Declared before cache_, so the files outlive the cache that uses them.
  TempFolder folder_;
  std::unique_ptr<DiskCache> cache_;
  int answers_ = 0;
};

TEST_F(HttpClientCacheTest, FreshStoredAnswersComeFromTheCache) {
  Serve("body", 4);
  struct Case {
    const char *path;
    bool new_cache_between; // as in a later run of the program
    int answers_after_two;  // 1: the second came from the cache
  } cases[] = {
      {"/plain", false, 1},
      {"/kept", true, 1},
      // A query URL without an explicit expiry must not be answered from the cache.
      {"/query?x=1", false, 2},
  };
  for (const Case &c : cases) {
    // The counter belongs to the fixture and must restart for each row. The paths differ, so one
    // row's stored answer can't serve another.
    answers_ = 0;
    ASSERT_TRUE(Fetch(peer_.address(), c.path)) << c.path;
    if (c.new_cache_between)
      OpenCache();
    ASSERT_TRUE(Fetch(peer_.address(), c.path)) << c.path;
    EXPECT_EQ(HE_NONE, error_) << c.path;
    EXPECT_EQ(200u, client_.response().scode) << c.path;
    EXPECT_EQ("body", Body(client_.response())) << c.path;
    EXPECT_EQ(c.answers_after_two, answers_) << c.path;
  }
}

// Four bytes arrive of the ten announced. Each fetch must reach the server exactly once, which
// shows both that the fragment wasn't stored and that a broken body isn't requested again.
TEST_F(HttpClientCacheTest, CutShortAnswerIsNotStored) {
  Serve("body", 10);
  for (int fetch = 1; fetch <= 2; ++fetch) {
    ASSERT_TRUE(Fetch(peer_.address(), "/cut"));
    EXPECT_EQ(HE_DISCONNECTED, error_) << fetch;
    EXPECT_EQ(fetch, answers_) << "fetch " << fetch << " must reach the server";
  }
  EXPECT_FALSE(cache_->HasResource(
      "GET_http://127.0.0.1:" + std::to_string(peer_.address().port()) + "/cut"));
}

// The client speaking to squid as an HTTP proxy (absolute URI, proxy authentication).
class HttpClientSquidTest : public ::testing::TestWithParam<SquidProxy::Auth>,
                            public sigslot::has_slots {
protected:
  void SetUp() override {
    if (!SquidProxy::Available())
      GTEST_SKIP() << "squid or its auth helpers are not installed (package squid)";
    squid_ = std::make_unique<SquidProxy>(GetParam(), "alice", "wonder land");
    ASSERT_TRUE(squid_->Start()) << squid_->error();
  }

  // Makes one request through squid with the given password and returns the final status. Factory,
  // pool and client are new on each call, so no connection or login state carries over. They are
  // destroyed in reverse order, the client first.
  uint32_t FetchThroughProxy(const std::string &password) {
    ProxyInfo proxy;
    proxy.type = ProxyKind::Https;
    proxy.address = SocketAddress("127.0.0.1", squid_->port());
    proxy.username = "alice";
    proxy.password = CryptString(InsecureCryptStringImpl(password));
    SslSocketFactory factory(&server_, "telvo-test");
    factory.SetProxy(proxy);
    ReuseSocketPool pool(&factory);
    HttpClient client("telvo-test", &pool);
    client.SignalRequestComplete.connect(this, &HttpClientSquidTest::OnComplete);
    client.set_proxy(proxy);
    // Port 80 passes through the proxy socket: the client talks HTTP to squid itself.
    client.set_server(SocketAddress("127.0.0.1", 80));
    client.request().path = "/nothing-listens-here";
    done_ = false;
    client.start();
    // An EXPECT and not an ASSERT, because gtest's ASSERT macros return without a value and can't
    // be used in a function that returns one.
    EXPECT_TRUE(WaitUntil(
        &server_, [&] { return done_; }, 20000))
        << squid_->Log();
    EXPECT_EQ(HE_NONE, error_);
    // The client rewrites the path to the absolute URI a proxy needs and leaves it in the request.
    // Port 80 is the default for http, so it doesn't appear.
    EXPECT_EQ("http://127.0.0.1/nothing-listens-here", client.request().path);
    EXPECT_EQ(HVER_1_0, client.request().version);
    return client.response().scode;
  }

  void OnComplete(HttpClient *, HttpError error) {
    done_ = true;
    error_ = error;
  }

  PhysicalSocketServer server_;
  std::unique_ptr<SquidProxy> squid_;
  bool done_ = false;
  HttpError error_ = HE_NONE;
};

// A refused login is still a completed exchange: FetchThroughProxy expects HE_NONE, and only the
// status tells of the refusal.
TEST_P(HttpClientSquidTest, WrongPasswordEndsWith407) { EXPECT_EQ(407u, FetchThroughProxy("x")); }

TEST_P(HttpClientSquidTest, RightPasswordGetsPastTheProxy) {
  // Nothing listens on port 80: squid's own error shows the credentials were taken.
  const uint32_t code = FetchThroughProxy("wonder land");
  EXPECT_NE(407u, code);
  EXPECT_GE(code, 500u);
}

INSTANTIATE_TEST_SUITE_P(Schemes, HttpClientSquidTest,
                         ::testing::Values(SquidProxy::Auth::Basic, SquidProxy::Auth::Digest),
                         [](const ::testing::TestParamInfo<SquidProxy::Auth> &info) {
                           // Gives test names such as
                           // Schemes/HttpClientSquidTest.WrongPasswordEndsWith407/Basic. gtest
                           // needs a distinct name for each parameter, so a third scheme would
                           // need its own branch here.
                           return info.param == SquidProxy::Auth::Basic ? "Basic" : "Digest";
                         });

} // namespace
} // namespace talk_base
