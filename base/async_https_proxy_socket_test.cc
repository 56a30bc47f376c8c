/*
 * Drives the tunnelling adapter against three kinds of proxy. The scripted tests put it on a fake
 * socket, feed in the proxy's answers as text, and compare the bytes it sent and the events it
 * emitted. The Kerberos tests still script the proxy but check the token with an acceptor and a
 * KDC. The squid tests run the whole exchange over loopback connections. In each test the recorder
 * watches the adapter before Connect, so the counts of connects, reads and closes cover the whole
 * handshake.
 */
#include "base/async_https_proxy_socket.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/physical_socket_server.h"
#include "base/socket_error.h"
#include "testing/fake_async_socket.h"
#include "testing/kerberos_kdc.h"
#include "testing/negotiate_acceptor.h"
#include "testing/ntlm_challenge.h"
#include "testing/socket_event_recorder.h"
#include "testing/squid_proxy.h"
#include "testing/tcp_test_server.h"
#include "testing/wait_until.h"

namespace talk_base {
namespace {

CryptString Password(const std::string &text) { return CryptString(InsecureCryptStringImpl(text)); }

// The authorization value of the latest request in what the adapter sent.
std::string LastAuthorization(const std::string &sent) {
  // The search runs backwards because the fake socket keeps the bytes of earlier requests too, and
  // a multi-step login puts one such header in each authenticated request. The value starts 21
  // characters after the match and ends before the line break. With no header at all the result is
  // an empty string.
  const std::string header = "Proxy-Authorization: ";
  const size_t start = sent.rfind(header);
  if (start == std::string::npos)
    return std::string();
  const size_t value = start + header.size();
  return sent.substr(value, sent.find("\r\n", value) - value);
}

const SocketAddress kProxy("127.0.0.1", 3128);
// A port other than 80, so the adapter has to issue CONNECT without SetForceConnect.
const SocketAddress kDestination("example.org", 5222);

// An adapter over a fake socket, connected to the proxy and waiting for its answers.
struct ScriptedProxy {
  // Leaves the adapter with its CONNECT request sent and no answer read, which is where each table
  // case below starts.
  ScriptedProxy(const std::string &user, const std::string &password)
      : fake(new FakeAsyncSocket()), proxy(fake, "ua", kProxy, user, Password(password)) {
    events.Watch(&proxy);
    proxy.Connect(kDestination);
    fake->FireConnect();
  }
  // Can be called repeatedly: each call is one read event, so a test decides how an answer is
  // split between reads.
  void Answer(const std::string &text) {
    fake->QueueInput(text);
    fake->FireRead();
  }

  // Has to stay declared before proxy: members are initialised in declaration order, and the
  // proxy's initialiser takes this pointer.
  FakeAsyncSocket *fake; // owned by the adapter
  AsyncHttpsProxySocket proxy;
  SocketEventRecorder events;
};

class HttpsProxyFakeTest : public ::testing::Test {
protected:
  // The user name is a parameter so that a derived fixture can change it; the default lets the
  // test framework construct this one without arguments.
  explicit HttpsProxyFakeTest(const std::string &user = "user")
      : fake_(new FakeAsyncSocket()),
        proxy_(fake_, "telvo-test", kProxy, user, Password("secret")) {
    events_.Watch(&proxy_);
  }

  // Delivers the whole answer in a single read event, so headers, body and any tunnelled bytes
  // arrive together.
  void ConnectAndAnswer(const std::string &answer) {
    proxy_.Connect(kDestination);
    fake_->FireConnect();
    fake_->QueueInput(answer);
    fake_->FireRead();
  }

  FakeAsyncSocket *fake_; // owned by the adapter
  AsyncHttpsProxySocket proxy_;
  SocketEventRecorder events_;
};

// The five bytes after the blank line come in the same read as the headers. They belong to the
// tunnel, so they must be neither swallowed by the header parser nor lost.
TEST_F(HttpsProxyFakeTest, SendsConnectAndPassesTunnelledBytes) {
  ConnectAndAnswer("HTTP/1.1 200 Connection established\r\nVia: x\r\nX: y\r\n\r\nhello");
  EXPECT_EQ("CONNECT example.org:5222 HTTP/1.0\r\nUser-Agent: telvo-test\r\nHost: example.org\r\n"
            "Content-Length: 0\r\nProxy-Connection: Keep-Alive\r\n\r\n",
            fake_->sent());
  EXPECT_EQ(1, events_.connects);
  // The one read event announces the bytes left over behind the headers; without it the user would
  // not learn that they are already buffered.
  EXPECT_EQ(1, events_.reads);
  EXPECT_EQ(Socket::CS_CONNECTED, proxy_.GetState());
  // The user sees the far end of the tunnel, not the proxy that the wrapped socket is connected
  // to.
  EXPECT_EQ(kDestination, proxy_.GetRemoteAddress());
  char buffer[16];
  ASSERT_EQ(5, proxy_.Recv(buffer, sizeof(buffer)));
  EXPECT_EQ("hello", std::string(buffer, 5));
}

TEST_F(HttpsProxyFakeTest, PortEightyPassesThrough) {
  proxy_.Connect(SocketAddress("example.org", 80));
  fake_->FireConnect();
  // Nothing is sent on the adapter's own account, and the connect event goes straight up.
  EXPECT_EQ("", fake_->sent());
  EXPECT_EQ(1, events_.connects);
  EXPECT_EQ(Socket::CS_CONNECTED, proxy_.GetState());
}

// The ten body bytes have to be skipped before the next status line. If they were left in the
// buffer, the 200 answer would be parsed as starting with 0123456789.
TEST_F(HttpsProxyFakeTest, ChallengeOnKeptAliveConnectionIsAnsweredOnIt) {
  ConnectAndAnswer("HTTP/1.1 407 Proxy Authentication Required\r\n"
                   "Proxy-Authenticate: Basic realm=x\r\nProxy-Connection: Keep-Alive\r\n"
                   "Content-Length: 10\r\n\r\n0123456789");
  const std::string sent = fake_->sent();
  // Starting at 1 steps over the first request, which begins at 0, so the match is the repeated
  // CONNECT.
  const size_t second = sent.find("CONNECT", 1);
  ASSERT_NE(std::string::npos, second) << sent;
  EXPECT_NE(std::string::npos,
            sent.find("Proxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n", second));
  EXPECT_EQ(0, fake_->closes());
  fake_->QueueInput("HTTP/1.0 200 OK\r\n\r\n");
  fake_->FireRead();
  EXPECT_EQ(1, events_.connects);
}

// Here the answer neither keeps the connection alive nor gives a length, so the retry needs a
// fresh connection to the proxy.
TEST_F(HttpsProxyFakeTest, ChallengeWithoutKeepAliveReconnects) {
  ConnectAndAnswer("HTTP/1.0 407 Proxy Authentication Required\r\n"
                   "Proxy-Authenticate: Basic realm=x\r\n\r\n");
  EXPECT_EQ(1, fake_->closes());
  EXPECT_EQ(Socket::CS_CONNECTING, fake_->GetState()); // connecting again
  // The credentials must wait for the new connection; at this point only the first,
  // unauthenticated request has been written.
  EXPECT_EQ(std::string::npos, fake_->sent().find("Proxy-Authorization"));
  fake_->FireConnect();
  EXPECT_NE(std::string::npos, fake_->sent().find("Proxy-Authorization: Basic "));
  // The close between the two attempts stays internal, so the user does not take the retry for a
  // failure.
  EXPECT_EQ(0, events_.closes);
}

// NTLM has three messages: the client sends types 1 and 3, and the proxy's second 407 carries type
// 2 between them. The login is bound to its connection, so a reconnect between the legs would
// throw it away.
TEST_F(HttpsProxyFakeTest, NtlmLegsRunOnTheKeptAliveConnection) {
  ConnectAndAnswer("HTTP/1.1 407 Proxy Authentication Required\r\n"
                   "Proxy-Authenticate: NTLM\r\nProxy-Connection: Keep-Alive\r\n"
                   "Content-Length: 0\r\n\r\n");
  EXPECT_EQ(1, NtlmMessageType(LastAuthorization(fake_->sent()))) << fake_->sent();
  fake_->QueueInput("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM " +
                    NtlmChallengeToken() +
                    "\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 0\r\n\r\n");
  fake_->FireRead();
  EXPECT_EQ(3, NtlmMessageType(LastAuthorization(fake_->sent()))) << fake_->sent();
  fake_->QueueInput("HTTP/1.1 200 Connection established\r\n\r\n");
  fake_->FireRead();
  EXPECT_EQ(1, events_.connects);
  EXPECT_EQ(0, events_.closes);
  EXPECT_EQ(0, fake_->closes()) << "the legs belong to one connection";
}

// None of these failures has a socket error behind it, so the close reports 0, while the state and
// the missing connect event still show that no tunnel opened.
TEST_F(HttpsProxyFakeTest, FailuresCloseWithTheirErrors) {
  struct Case {
    const char *name;
    std::string answer;
    int error;
  } cases[] = {
      {"garbage status", "SSH-2.0-OpenSSH\r\n", 0},
      {"refused", "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", 0},
      {"unknown scheme", "HTTP/1.1 407 Auth\r\nProxy-Authenticate: Kerberos\r\n\r\n", 0},
      {"no challenge", "HTTP/1.1 407 Auth\r\n\r\n", 0},
      {"endless line", std::string(5000, 'x'), 0},
  };
  for (const Case &c : cases) {
    ScriptedProxy scripted("user", "p");
    // Feeds at most 512 bytes per read. The 5000-byte line takes ten reads, nine full ones and one
    // of 392 bytes, while the other answers fit in one. Reads that follow the failure must not
    // produce a second close event.
    for (size_t pos = 0; pos < c.answer.size(); pos += 512)
      scripted.Answer(c.answer.substr(pos, 512));
    EXPECT_EQ(1, scripted.events.closes) << c.name;
    EXPECT_EQ(c.error, scripted.events.close_error) << c.name;
    EXPECT_EQ(0, scripted.events.connects) << c.name;
    EXPECT_EQ(Socket::CS_CLOSED, scripted.proxy.GetState()) << c.name;
  }
}

// The wrapped socket closes before the headers are complete, and the user must get that socket's
// own error. In the last case a challenge has already been read, but the blank line that would
// trigger an answer has not.
TEST(HttpsProxyCloseTest, CloseDuringTheHandshakeKeepsItsError) {
  struct Case {
    const char *name;
    std::string partial_answer;
    int error;
  } cases[] = {
      {"reset before any answer", "", kSocketErrorConnectionReset},
      {"orderly close in the status line", "HTTP/1.1 20", 0},
      {"reset while authenticating", "HTTP/1.1 407 Auth\r\nProxy-Authenticate: Basic realm=x\r\n",
       kSocketErrorConnectionReset},
  };
  for (const Case &c : cases) {
    ScriptedProxy scripted("user", "p");
    // With nothing to deliver, no read event is fired either, so the close is the first thing the
    // adapter hears after connecting.
    if (!c.partial_answer.empty())
      scripted.Answer(c.partial_answer);
    scripted.fake->FireClose(c.error);
    EXPECT_EQ(1, scripted.events.closes) << c.name;
    EXPECT_EQ(c.error, scripted.events.close_error) << c.name;
    EXPECT_EQ(0, scripted.events.connects) << c.name;
  }
}

class HttpsProxyWithoutUserTest : public HttpsProxyFakeTest {
protected:
  HttpsProxyWithoutUserTest() : HttpsProxyFakeTest("") {}
};

TEST_F(HttpsProxyWithoutUserTest, MissingCredentialsGiveAccessDenied) {
  // Basic is a scheme the adapter supports, so unlike the unknown scheme above this ends in an
  // access error rather than 0.
  ConnectAndAnswer("HTTP/1.1 407 Auth\r\nProxy-Authenticate: Basic realm=x\r\n\r\n");
  EXPECT_EQ(1, events_.closes);
  EXPECT_EQ(kSocketErrorAccess, events_.close_error);
}

// The notice is shown once per process, so it is checked in a process of its own.
TEST(HttpsProxyNoticeDeathTest, IncompatibleProxyIsReportedOnceToTheLog) {
  // This style runs the statement in a newly started test process. A plain fork would inherit the
  // state of this one, where an earlier test with an unknown scheme may already have used up the
  // notice.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Two adapters meet the same proxy, and the child exits with the number of notices it logged, so
  // exit code 1 means the second one stayed quiet. The captured log is written back to stderr
  // because the pattern is matched against the child's stderr; it also requires both scheme names
  // in one list.
  EXPECT_EXIT(
      {
        ::testing::internal::CaptureStderr();
        for (int i = 0; i < 2; ++i) {
          ScriptedProxy scripted("user", "p");
          scripted.Answer("HTTP/1.1 407 Auth\r\nProxy-Authenticate: Kerberos\r\n"
                          "Proxy-Authenticate: Foo realm=x\r\n\r\n");
        }
        const std::string log = ::testing::internal::GetCapturedStderr();
        fputs(log.c_str(), stderr);
        int notices = 0;
        for (size_t at = log.find("Oops!"); at != std::string::npos; at = log.find("Oops!", at + 1))
          ++notices;
        fflush(stderr);
        _exit(notices);
      },
      ::testing::ExitedWithCode(1), "Oops!.*Kerberos, Foo");
}

// A proxy that demands Negotiate, scripted here, checking the ticket from a real KDC.
class HttpsProxyKerberosTest : public HttpsProxyWithoutUserTest {
protected:
  // The order matters: the user must exist before a ticket can be requested for it. The service is
  // named after the proxy's IP address, since that is how the adapter is told to reach the proxy.
  // A skip or a failed assertion here also keeps the test body from running.
  void SetUp() override {
    if (!KerberosKdc::Available())
      GTEST_SKIP() << "the MIT KDC is not installed (packages krb5-kdc, krb5-admin-server, "
                      "krb5-user)";
    ASSERT_TRUE(kdc_.Start()) << kdc_.error();
    ASSERT_TRUE(kdc_.AddUser("alice", "wonderland")) << kdc_.Log();
    ASSERT_TRUE(kdc_.AddService("HTTP/" + kProxy.IPAsString())) << kdc_.Log();
    ASSERT_TRUE(kdc_.Kinit("alice")) << kdc_.Log();
    kdc_.UseInThisProcess();
  }

  KerberosKdc kdc_;
};

TEST_F(HttpsProxyKerberosTest, TicketFromTheCacheOpensTheTunnel) {
  ConnectAndAnswer("HTTP/1.1 407 Proxy Authentication Required\r\n"
                   "Proxy-Authenticate: Negotiate\r\nProxy-Connection: Keep-Alive\r\n"
                   "Content-Length: 0\r\n\r\n");
  NegotiateAcceptor server;
  // Complete after a single token means that the first authenticated request already carried
  // everything the acceptor needs.
  ASSERT_EQ(NegotiateAcceptor::Result::Complete, server.Accept(LastAuthorization(fake_->sent())))
      << server.error() << "\n"
      << fake_->sent();
  EXPECT_EQ("alice@TELVO.TEST", server.client_name());
  fake_->QueueInput("HTTP/1.1 200 Connection established\r\n\r\n");
  fake_->FireRead();
  EXPECT_EQ(1, events_.connects);
  EXPECT_EQ(0, events_.closes);
}

// Three identical challenges get three different reactions: an NTLM message for the given user,
// then the cached ticket, then giving up.
TEST_F(HttpsProxyKerberosTest, RefusedIdentitySwitchesOnceToTheTicket) {
  const std::string bare_challenge = "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                     "Proxy-Authenticate: Negotiate\r\n"
                                     "Proxy-Connection: Keep-Alive\r\nContent-Length: 0\r\n\r\n";
  // The password equals the one alice has, but only alice was added to the KDC, so the explicit
  // name cannot get a ticket.
  ScriptedProxy bob("bob", "wonderland");
  bob.Answer(bare_challenge);
  EXPECT_EQ(1, NtlmMessageType(LastAuthorization(bob.fake->sent()))) << "bob has no ticket";
  // Refused: the logged-on user's ticket is tried once.
  bob.Answer(bare_challenge);
  NegotiateAcceptor server;
  ASSERT_EQ(NegotiateAcceptor::Result::Complete, server.Accept(LastAuthorization(bob.fake->sent())))
      << server.error() << "\n"
      << bob.fake->sent();
  EXPECT_EQ("alice@TELVO.TEST", server.client_name());
  // Refused again: access denied, no third request.
  const size_t sent_before = bob.fake->sent().size();
  bob.Answer(bare_challenge);
  // An unchanged size shows that the third challenge was not answered, which rules out an endless
  // loop of retries.
  EXPECT_EQ(sent_before, bob.fake->sent().size());
  EXPECT_EQ(1, bob.events.closes);
  EXPECT_EQ(kSocketErrorAccess, bob.events.close_error);
}

// Through a real squid to an echo server on a port other than 80.
class HttpsProxySquidTest : public ::testing::TestWithParam<SquidProxy::Auth> {
protected:
  void SetUp() override {
    if (!SquidProxy::Available())
      GTEST_SKIP() << "squid or its auth helpers are not installed (package squid)";
    // The password contains a space, so both schemes are also tried with a character that
    // separates words.
    squid_ = std::make_unique<SquidProxy>(GetParam(), "alice", "wonder land");
    ASSERT_TRUE(squid_->Start()) << squid_->error();
    echo_ = std::make_unique<TcpTestServer>(&server_);
  }

  // Connects through the proxy; true when the tunnel opened.
  bool Tunnel(AsyncHttpsProxySocket *proxy, SocketEventRecorder *events) {
    events->Watch(proxy);
    proxy->Connect(SocketAddress("127.0.0.1", echo_->address().port()));
    // Waits for either outcome, so a refusal ends the wait at once instead of using up the ten
    // seconds. EXPECT is used because ASSERT can only return from a function without a result.
    EXPECT_TRUE(WaitUntil(
        &server_, [&] { return events->connects + events->closes > 0; }, 10000))
        << squid_->Log();
    return events->connects == 1;
  }

  std::unique_ptr<AsyncHttpsProxySocket> Proxy(const std::string &password) {
    return std::make_unique<AsyncHttpsProxySocket>(
        server_.CreateAsyncSocket(SocketFactory::kStream), "telvo-test",
        SocketAddress("127.0.0.1", squid_->port()), "alice", Password(password));
  }

  // Declared first and so destroyed last, after the echo server that was given a pointer to it.
  PhysicalSocketServer server_;
  std::unique_ptr<SquidProxy> squid_;
  std::unique_ptr<TcpTestServer> echo_;
};

TEST_P(HttpsProxySquidTest, RightPasswordOpensTheTunnel) {
  auto proxy = Proxy("wonder land");
  SocketEventRecorder events;
  ASSERT_TRUE(Tunnel(proxy.get(), &events)) << "close error " << events.close_error << "\n"
                                            << squid_->Log();
  ASSERT_EQ(4, proxy->Send("ping", 4));
  ASSERT_TRUE(WaitUntil(&server_, [&] { return events.reads > 0; }));
  char buffer[8];
  ASSERT_EQ(4, proxy->Recv(buffer, sizeof(buffer)));
  EXPECT_EQ("ping", std::string(buffer, 4));
}

TEST_P(HttpsProxySquidTest, WrongPasswordIsAccessDenied) {
  auto proxy = Proxy("wrong");
  SocketEventRecorder events;
  EXPECT_FALSE(Tunnel(proxy.get(), &events));
  EXPECT_EQ(1, events.closes);
  EXPECT_EQ(kSocketErrorAccess, events.close_error);
  // The error can still be read from the socket after the close event has been delivered.
  EXPECT_EQ(kSocketErrorAccess, proxy->GetError());
}

INSTANTIATE_TEST_SUITE_P(Schemes, HttpsProxySquidTest,
                         ::testing::Values(SquidProxy::Auth::Basic, SquidProxy::Auth::Digest),
                         [](const ::testing::TestParamInfo<SquidProxy::Auth> &info) {
                           // Gives the instances readable names ending in /Basic and /Digest
                           // instead of /0 and /1.
                           return info.param == SquidProxy::Auth::Basic ? "Basic" : "Digest";
                         });

} // namespace
} // namespace talk_base
