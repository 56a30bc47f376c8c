/*
 * Checks the HTTP name tables, status classes, attribute parser, date conversion and small text
 * helpers against fixed inputs. Most tests run a table of cases through one function and print the
 * input when a case fails. They need no fixture or network and can run in any order.
 */
#include "base/http_common.h"

#include <gtest/gtest.h>

#include <cstring>

namespace talk_base {
namespace {

TEST(HttpCommonTest, NameTables) {
  // Left unset on purpose of the lookup: ASSERT_TRUE ends the test before an unset value could be
  // compared.
  HttpHeader header;
  ASSERT_TRUE(FromString(header, "www-authenticate"));
  EXPECT_EQ(HH_WWW_AUTHENTICATE, header);
  EXPECT_STREQ("ETag", ToString(HH_ETAG));
  EXPECT_FALSE(FromString(header, "X-Unknown"));
  HttpVerb verb;
  ASSERT_TRUE(FromString(verb, "connect"));
  EXPECT_EQ(HV_CONNECT, verb);
  EXPECT_STREQ("Unknown", ToString(HVER_UNKNOWN));
}

// The two classes are independent: 301 has a body and may be cached, 404 has a body but may not,
// and 304 is in neither class.
TEST(HttpCommonTest, StatusClassesAndEndToEnd) {
  for (uint32_t code : {100u, 150u, 199u, 204u, 304u})
    EXPECT_FALSE(HttpCodeHasBody(code)) << code;
  for (uint32_t code : {200u, 206u, 301u, 404u, 500u})
    EXPECT_TRUE(HttpCodeHasBody(code)) << code;
  for (uint32_t code : {200u, 203u, 206u, 300u, 301u, 410u})
    EXPECT_TRUE(HttpCodeIsCacheable(code)) << code;
  for (uint32_t code : {201u, 302u, 304u, 404u})
    EXPECT_FALSE(HttpCodeIsCacheable(code)) << code;
  EXPECT_FALSE(HttpHeaderNameIsEndToEnd("transfer-encoding"));
  EXPECT_FALSE(HttpHeaderNameIsEndToEnd("Proxy-Authorization"));
  EXPECT_TRUE(HttpHeaderNameIsEndToEnd("Content-Type"));
  EXPECT_TRUE(HttpHeaderNameIsEndToEnd("X-Own"));
}

// The expected lists show that the scheme word and bare tokens come back as names with empty
// values, that "=" padding stays with its token, and that quoted values lose their quotes and
// escapes.
TEST(HttpCommonTest, AttributeLists) {
  struct Case {
    const char *text;
    HttpAttributeList expected;
  } cases[] = {
      {"Digest realm=x, nonce=xyz, qop=auth",
       {{"Digest", ""}, {"realm", "x"}, {"nonce", "xyz"}, {"qop", "auth"}}},
      {"Basic realm=\"a, b \\\"c\\\"\"", {{"Basic", ""}, {"realm", "a, b \"c\""}}},
      {"NTLM TlRMTVNTUAACAAAA=", {{"NTLM", ""}, {"TlRMTVNTUAACAAAA=", ""}}},
      {"Negotiate YII==", {{"Negotiate", ""}, {"YII==", ""}}},
      {"max-age=60, public", {{"max-age", "60"}, {"public", ""}}},
      {"realm=\"unterminated", {{"realm", "unterminated"}}},
      {"  ", {}},
  };
  for (const Case &c : cases) {
    // The parser appends, so each case needs a list of its own.
    HttpAttributeList attributes;
    HttpParseAttributes(c.text, strlen(c.text), attributes);
    EXPECT_EQ(c.expected, attributes) << c.text;
  }
  HttpAttributeList attributes;
  // 14 is the length of the text; the parser goes by the length and looks for no terminator.
  HttpParseAttributes("Digest realm=x", 14, attributes);
  std::string value;
  EXPECT_TRUE(HttpHasAttribute(attributes, "realm", &value));
  EXPECT_EQ("x", value);
  // Attribute names are matched by case, unlike the header names in the tables above.
  EXPECT_FALSE(HttpHasAttribute(attributes, "Realm", &value));
  std::string name;
  EXPECT_TRUE(HttpHasNthAttribute(attributes, 1, &name, &value));
  EXPECT_EQ("realm", name);
  // The list holds "Digest" and "realm", so 2 is the first index past the end.
  EXPECT_FALSE(HttpHasNthAttribute(attributes, 2, &name, &value));
}

// 08:00 at -0500, 08:00 EST and 13:00 +0000 are one moment and share a value, while zone N lies an
// hour east and gives 3600 less. 6 January 1994 was a Thursday, so the row that says Sunday shows
// that the weekday isn't checked. "Z" isn't in the zone table, "+05" lacks two digits, and a date
// without a zone fills only six of the seven fields.
TEST(HttpCommonTest, Dates) {
  struct Case {
    const char *text;
    bool ok;
    uint32_t seconds;
  } cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", true, 784111777u},
      {"Sun, 06 Jan 1994 08:49:37 GMT", true, 757846177u},
      {"Sun, 06 Nov 1994 08:00:00 -0500", true, 784126800u},
      {"Sun, 06 Nov 1994 13:00:00 +0000", true, 784126800u},
      {"Sun, 06 Nov 1994 08:00:00 EST", true, 784126800u},
      {"Sun, 06 Nov 1994 08:00:00 est", true, 784126800u},
      {"Sun, 06 Nov 1994 13:00:00 N", true, 784123200u},
      {"Sun, 06 Jun 1994 00:00:00 UT", true, 770860800u},
      {"Thu, 01 Jan 1970 00:00:00 GMT", true, 0u},
      {"Sun, 06 Nov 1994 08:49:37 Z", false, 0u},
      {"Sun, 06 Nov 1994 08:49:37 +05", false, 0u},
      {"Sun, 06 Nov 1994 08:49:37", false, 0u},
      {"yesterday", false, 0u},
  };
  for (const Case &c : cases) {
    // Starts at 0 so that the refused rows, which expect 0, also show that a failure leaves the
    // output alone.
    uint32_t seconds = 0;
    EXPECT_EQ(c.ok, HttpDateToSeconds(c.text, &seconds)) << c.text;
    EXPECT_EQ(c.seconds, seconds) << c.text;
  }
}

TEST(HttpCommonTest, QuoteAndCopy) {
  EXPECT_EQ("\"a\\\"b\\\\c\"", quote("a\"b\\c"));
  // Four bytes hold three characters and the terminator, so "hello" is cut to "hel" and the count
  // returned is 3.
  char buffer[4];
  EXPECT_EQ(3u, strcpyn(buffer, sizeof(buffer), "hello"));
  EXPECT_STREQ("hel", buffer);
  EXPECT_EQ(2u, strcpyn(buffer, sizeof(buffer), "hello", 2));
  EXPECT_STREQ("he", buffer);
}

// The port disappears only when it is the default for the given scheme, so 443 stays visible on a
// plain connection.
TEST(HttpCommonTest, HostText) {
  EXPECT_EQ("h", HttpAddress(SocketAddress("h", 80), false));
  EXPECT_EQ("h:443", HttpAddress(SocketAddress("h", 443), false));
  EXPECT_EQ("h", HttpAddress(SocketAddress("h", 443), true));
  EXPECT_EQ("h:8080", HttpAddress(SocketAddress("h", 8080), false));
}

} // namespace
} // namespace talk_base
