/*
 * Drives AnswerAuthChallenge through a fixture that plays the caller between legs: Answer() hands
 * the same context, response and scheme members to each call, so consecutive calls form one
 * exchange, and deleting the context starts another. The first suite runs against a Kerberos
 * configuration that offers no ticket, which makes Negotiate fall back to NTLM. The second starts
 * a test KDC and lets a GSS-API acceptor check the tokens. Expected Basic and Digest values are
 * computed here from the same user, password, method and URI that Answer() supplies.
 */
#include "base/http_auth.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/base64.h"
#include "base/http_common.h"
#include "base/md5.h"
#include "base/negotiate_auth_context.h"
#include "testing/kerberos_kdc.h"
#include "testing/negotiate_acceptor.h"
#include "testing/ntlm_challenge.h"
#include "testing/temp_folder.h"

namespace talk_base {
namespace {

class HttpAuthTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // No Kerberos ticket and no reachable realm (nor any look-up of one): Negotiate must fall
    // back as it does on a machine without them.
    offline_ = new TempFolder();
    offline_->WriteFile("krb5.conf", "[libdefaults]\n dns_lookup_kdc = false\n"
                                     " dns_lookup_realm = false\n dns_uri_lookup = false\n");
    // The last argument makes setenv overwrite an inherited value. Both settings are process-wide
    // and stay in force after the suite ends.
    setenv("KRB5_CONFIG", (offline_->path() + "krb5.conf").c_str(), 1);
    setenv("KRB5CCNAME", ("FILE:" + offline_->path() + "no-ticket").c_str(), 1);
  }
  static void TearDownTestSuite() { delete offline_; }
  // The call under test may have replaced or nulled context_; whatever it left there belongs to
  // the fixture.
  ~HttpAuthTest() override { delete context_; }

  // Runs one leg. The fixed arguments matter to other tests: DigestAnswers hashes
  // "GET:/index.html", and the Kerberos tests register the service HTTP/proxy.
  AuthChallengeResult Answer(const std::string &challenge, const std::string &user = "user",
                             const std::string &password = "secret") {
    // Cleared so that a leg without a response cannot pass on the text of the previous one.
    response_.clear();
    return AnswerAuthChallenge(
        challenge.data(), challenge.size(), SocketAddress("proxy", 3128), "GET", "/index.html",
        user, CryptString(InsecureCryptStringImpl(password)), context_, response_, scheme_);
  }

  // The value of one quoted or plain attribute of our own response.
  std::string Attribute(const std::string &name) {
    HttpAttributeList attributes;
    HttpParseAttributes(response_.data(), response_.size(), attributes);
    // Expected to stay empty when the attribute is missing, which DigestAnswers uses for
    // challenges without opaque.
    std::string value;
    HttpHasAttribute(attributes, name, &value);
    return value;
  }

  static TempFolder *offline_;
  HttpAuthContext *context_ = nullptr;
  std::string response_;
  std::string scheme_;
};

TempFolder *HttpAuthTest::offline_ = nullptr;

// The context left by the first answer marks the second challenge as a refusal: the same text
// gives ACR_RESPONSE with a null context and ACR_CREDENTIALS with a Basic one.
TEST_F(HttpAuthTest, BasicAnswersOnce) {
  EXPECT_EQ(ACR_RESPONSE, Answer("Basic realm=proxy"));
  EXPECT_EQ("Basic " + Base64::Encode("user:secret"), response_);
  EXPECT_EQ("Basic", scheme_);
  ASSERT_NE(nullptr, context_);
  EXPECT_EQ(ACR_CREDENTIALS, Answer("Basic realm=proxy"));
}

// No case may leave a context behind, so they run one after another without a reset. The
// lower-case "basic" has to be recognised too, since an unknown scheme would give ACR_IGNORE.
TEST_F(HttpAuthTest, MissingUserOrForeignScheme) {
  struct Case {
    const char *challenge;
    const char *user;
    AuthChallengeResult result;
  } cases[] = {
      {"basic realm=x", "", ACR_CREDENTIALS},
      {"Digest realm=x, nonce=n", "", ACR_CREDENTIALS},
      {"Kerberos", "user", ACR_IGNORE},
      {"NTLM", "", ACR_IGNORE},      // no default credentials for NTLM here
      {"Negotiate", "", ACR_IGNORE}, // and no ticket for Negotiate
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.result, Answer(c.challenge, c.user)) << c.challenge;
    EXPECT_EQ(nullptr, context_) << c.challenge;
  }
  EXPECT_EQ(ACR_IGNORE, Answer("Kerberos"));
  EXPECT_EQ("Kerberos", scheme_);
}

// The Basic context is still in context_ for the second call, so a Digest challenge that would be
// answered on its own is ignored.
TEST_F(HttpAuthTest, ContextOfAnotherSchemeIgnores) {
  ASSERT_EQ(ACR_RESPONSE, Answer("Basic realm=x"));
  EXPECT_EQ(ACR_IGNORE, Answer("Digest realm=x, nonce=n"));
}

TEST_F(HttpAuthTest, DigestAnswers) {
  struct Case {
    const char *challenge;
    bool qop;
    bool opaque;
  } cases[] = {
      {"Digest realm=\"r\", nonce=\"abc\", qop=\"auth-int\"", true, false},
      {"Digest realm=\"r\", nonce=\"abc\", qop=auth, opaque=\"o\"", true, true},
      {"Digest realm=\"r\", nonce=\"abc\"", false, false},
  };
  for (const Case &c : cases) {
    // A null context makes each case a first leg; a kept one would continue the previous exchange.
    delete context_;
    context_ = nullptr;
    ASSERT_EQ(ACR_RESPONSE, Answer(c.challenge)) << c.challenge;
    EXPECT_EQ(0u, response_.find("Digest username=\"user\", realm=\"r\", nonce=\"abc\", "
                                 "uri=\"/index.html\""))
        << response_;
    // Digest with MD5: HA1 hashes user:realm:password and HA2 hashes method:uri. With qop the
    // response hashes HA1:nonce:nc:cnonce:qop:HA2, without it HA1:nonce:HA2.
    const std::string ha1 = MD5Hex("user:r:secret");
    const std::string ha2 = MD5Hex("GET:/index.html");
    std::string expected;
    if (c.qop) {
      EXPECT_EQ("auth", Attribute("qop")) << c.challenge;
      EXPECT_EQ("00000001", Attribute("nc")) << c.challenge;
      // Differs per answer, so it is read back from the response before the expected hash can be
      // built.
      const std::string cnonce = Attribute("cnonce");
      EXPECT_EQ(32u, cnonce.size());
      expected = MD5Hex(ha1 + ":abc:00000001:" + cnonce + ":auth:" + ha2);
    } else {
      EXPECT_EQ(std::string::npos, response_.find("qop")) << response_;
      EXPECT_EQ(std::string::npos, response_.find("cnonce")) << response_;
      expected = MD5Hex(ha1 + ":abc:" + ha2);
    }
    EXPECT_EQ(expected, Attribute("response")) << c.challenge;
    EXPECT_EQ(c.opaque ? "o" : "", Attribute("opaque")) << c.challenge;
  }
}

// Both answers start from a null context with the same server nonce, so the client nonce has to
// tell them apart.
TEST_F(HttpAuthTest, DigestAnswersInOneSecondHaveTheirOwnClientNonces) {
  std::string first;
  for (int answer = 0; answer < 2; ++answer) {
    delete context_;
    context_ = nullptr;
    ASSERT_EQ(ACR_RESPONSE, Answer("Digest realm=r, nonce=abc, qop=auth"));
    const std::string cnonce = Attribute("cnonce");
    EXPECT_EQ(std::string::npos, cnonce.find_first_not_of("0123456789abcdef")) << cnonce;
    EXPECT_EQ(32u, cnonce.size());
    if (answer == 0)
      first = cnonce;
    else
      EXPECT_NE(first, cnonce) << "same nonce, count and client nonce: a replayable answer";
  }
}

// Three calls share one context: the bare challenge yields the negotiate message, the server's
// token yields the authenticate message, and a further token is an error.
TEST_F(HttpAuthTest, NtlmLegs) {
  ASSERT_EQ(ACR_RESPONSE, Answer("NTLM", "DOMAIN\\user"));
  EXPECT_EQ(0u, response_.find("NTLM TlRMTVNTUAAB")) << response_; // negotiate message
  ASSERT_EQ(ACR_RESPONSE, Answer("NTLM " + NtlmChallengeToken(), "DOMAIN\\user"));
  const std::string authenticate = DecodedAuthToken(response_);
  // Stops the test on a short message before byte 8 is indexed.
  ASSERT_GE(authenticate.size(), 64u);
  EXPECT_EQ(3, authenticate[8]);
  // Names travel as UTF-16LE, so DOMAIN takes 12 bytes and user 8. The explicit lengths are needed
  // because a std::string built from the bare literal would end at the first zero byte.
  EXPECT_NE(std::string::npos, authenticate.find(std::string("D\0O\0M\0A\0I\0N\0", 12)));
  EXPECT_NE(std::string::npos, authenticate.find(std::string("u\0s\0e\0r\0", 8)));
  EXPECT_EQ(ACR_ERROR, Answer("NTLM " + NtlmChallengeToken(), "DOMAIN\\user"));
}

TEST_F(HttpAuthTest, NegotiateFallsBackToNtlmAndThenToDefaultCredentials) {
  ASSERT_EQ(ACR_RESPONSE, Answer("Negotiate"));
  EXPECT_EQ(0u, response_.find("Negotiate TlRMTVNTUAAB")) << response_;
  // A bare challenge: the given credentials were refused; the default ones (no ticket) fail.
  EXPECT_EQ(ACR_IGNORE, Answer("Negotiate"));
  EXPECT_EQ(nullptr, context_);
}

TEST_F(HttpAuthTest, NegotiateStopsAfterTenLegs) {
  // No mechanism here runs that many legs; the count is set to just before the limit.
  struct Case {
    // Written into steps before the leg under test. With a limit of N, N - 2 still allows one
    // answer and N - 1 does not.
    size_t legs_before;
    AuthChallengeResult result;
  } cases[] = {
      {NegotiateAuthContext::kMaxSteps - 2, ACR_RESPONSE},
      {NegotiateAuthContext::kMaxSteps - 1, ACR_ERROR},
  };
  for (const Case &c : cases) {
    delete context_;
    context_ = nullptr;
    ASSERT_EQ(ACR_RESPONSE, Answer("Negotiate"));
    static_cast<NegotiateAuthContext *>(context_)->steps = c.legs_before;
    EXPECT_EQ(c.result, Answer("Negotiate " + NtlmChallengeToken())) << c.legs_before;
  }
}

TEST_F(HttpAuthTest, BadTokenWithDefaultCredentialsAsksForCredentials) {
  ASSERT_EQ(ACR_RESPONSE, Answer("NTLM"));
  // Makes the context look as if it ran on default credentials, which turns an undecodable token
  // into a request for credentials.
  static_cast<NegotiateAuthContext *>(context_)->specified_credentials = false;
  EXPECT_EQ(ACR_CREDENTIALS, Answer("NTLM not*base64"));
  EXPECT_EQ(ACR_CREDENTIALS, Answer("NTLM TlRMTVNTUAACAA")); // padding missing
}

// Negotiate against a real KDC: a ticket from the cache or got with the given password, checked
// by a GSS-API acceptor with the service's keytab; NTLM only when Kerberos cannot be had.
class HttpAuthKerberosTest : public HttpAuthTest {
protected:
  // Hides the inherited pair, since these tests take their Kerberos settings from kdc_. The two
  // belong together: the inherited tear-down alone would delete offline_ again after the first
  // suite had done so.
  static void SetUpTestSuite() {}
  static void TearDownTestSuite() {}

  void SetUp() override {
    if (!KerberosKdc::Available())
      GTEST_SKIP() << "the MIT KDC is not installed (packages krb5-kdc, krb5-admin-server, "
                      "krb5-user)";
    ASSERT_TRUE(kdc_.Start()) << kdc_.error();
    ASSERT_TRUE(kdc_.AddUser("alice", "wonderland")) << kdc_.Log();
    ASSERT_TRUE(kdc_.AddService("HTTP/proxy")) << kdc_.Log();
    kdc_.UseInThisProcess();
  }

  // Destroyed before the base destructor deletes context_, so a context is released after its KDC
  // object is gone.
  KerberosKdc kdc_;
};

TEST_F(HttpAuthKerberosTest, KerberosTicketOrNtlmFallBack) {
  struct Case {
    const char *name;
    bool ticket_in_cache;
    const char *user;
    const char *password;
    bool kerberos; // else the NTLM negotiate message
  } cases[] = {
      {"ticket from the cache", true, "", "", true},
      {"password for a bare user", false, "alice", "wonderland", true},
      {"domain as the realm", false, "telvo.test\\alice", "wonderland", true},
      {"principal with its realm", false, "alice@TELVO.TEST", "wonderland", true},
      {"wrong password", false, "alice", "looking-glass", false},
      {"unknown user", false, "bob", "wonderland", false},
  };
  for (const Case &c : cases) {
    if (c.ticket_in_cache) {
      ASSERT_TRUE(kdc_.Kinit("alice")) << kdc_.Log();
    }
    delete context_;
    context_ = nullptr;
    ASSERT_EQ(ACR_RESPONSE, Answer("Negotiate", c.user, c.password)) << c.name;
    // A failed Kerberos logon is no error for the caller: the answer is still ACR_RESPONSE, but it
    // holds an NTLM message that the acceptor is not asked to check.
    if (!c.kerberos) {
      EXPECT_EQ(0u, response_.find("Negotiate TlRMTVNTUAAB")) << c.name << ": " << response_;
      continue;
    }
    NegotiateAcceptor server;
    ASSERT_EQ(NegotiateAcceptor::Result::Complete, server.Accept(response_))
        << c.name << ": " << server.error();
    EXPECT_EQ("alice@TELVO.TEST", server.client_name()) << c.name;
    // The server's final token completes the client's context.
    ASSERT_FALSE(server.challenge().empty()) << c.name;
    EXPECT_EQ(ACR_RESPONSE, Answer(server.challenge(), c.user, c.password)) << c.name;
  }
}

TEST_F(HttpAuthKerberosTest, RefusedCredentialsSwitchOnceToTheTicket) {
  ASSERT_TRUE(kdc_.Kinit("alice")) << kdc_.Log();
  // The given identity has no ticket: NTLM answers for it, and the server refuses it.
  ASSERT_EQ(ACR_RESPONSE, Answer("Negotiate", "bob", "wonderland"));
  EXPECT_EQ(1, NtlmMessageType(response_)) << response_;
  // A bare challenge: the logged-on user's default credentials, the ticket in the cache.
  ASSERT_EQ(ACR_RESPONSE, Answer("Negotiate", "bob", "wonderland"));
  EXPECT_EQ(0, NtlmMessageType(response_)) << response_;
  NegotiateAcceptor server;
  ASSERT_EQ(NegotiateAcceptor::Result::Complete, server.Accept(response_)) << server.error();
  EXPECT_EQ("alice@TELVO.TEST", server.client_name());
  // Refused again: no third try.
  EXPECT_EQ(ACR_CREDENTIALS, Answer("Negotiate", "bob", "wonderland"));
}

// The forged token is valid Base64, so decoding succeeds and the rejection comes later. That gives
// ACR_ERROR even with default credentials, unlike the undecodable token above.
TEST_F(HttpAuthKerberosTest, ForgedServerTokenIsAnError) {
  ASSERT_TRUE(kdc_.Kinit("alice")) << kdc_.Log();
  ASSERT_EQ(ACR_RESPONSE, Answer("Negotiate", ""));
  EXPECT_EQ(0u, response_.find("Negotiate YI")) << response_; // a GSS-API token, not NTLM
  EXPECT_EQ(ACR_ERROR, Answer("Negotiate " + Base64::Encode("not a GSS-API token"), ""));
}

} // namespace
} // namespace talk_base
