#include "base/http_data.h"

#include <gtest/gtest.h>

#include <string>

namespace talk_base {
namespace {

std::string Headers(const HttpData &data) {
  std::string text;
  for (auto it = data.begin(); it != data.end(); ++it)
    text += it->first + ": " + it->second + "\n";
  return text;
}

TEST(HttpDataTest, MergeModes) {
  HttpRequestData request;
  request.AddHeader("Set-Cookie", "a=1");
  request.AddHeader("set-cookie", "b=2");
  request.AddHeader("Cache-Control", "no-cache");
  request.AddHeader("Cache-Control", "no-store");
  request.AddHeader("X-Own", "1");
  request.AddHeader("x-own", "2");
  EXPECT_EQ("Cache-Control: no-cache,no-store\nSet-Cookie: a=1\nset-cookie: b=2\nX-Own: 1,2\n",
            Headers(request));

  request.SetHeader(HH_CONTENT_LENGTH, "5");
  request.SetHeader(HH_CONTENT_LENGTH, "0", false);
  std::string value;
  ASSERT_TRUE(request.HasHeader(HH_CONTENT_LENGTH, &value));
  EXPECT_EQ("5", value);
  request.SetHeader(HH_CONTENT_LENGTH, "7");
  ASSERT_TRUE(request.HasHeader("content-length", &value));
  EXPECT_EQ("7", value);
  request.ClearHeader("SET-COOKIE");
  EXPECT_FALSE(request.HasHeader(HH_SET_COOKIE, nullptr));
}

TEST(HttpDataTest, HeaderOrderIsCaseInsensitive) {
  HttpRequestData request;
  request.AddHeader("Host", "h");
  request.AddHeader("content-length", "0");
  request.AddHeader("Connection", "close");
  EXPECT_EQ("Connection: close\ncontent-length: 0\nHost: h\n", Headers(request));
}

TEST(HttpDataTest, ResponseStartLines) {
  struct Case {
    const char *line;
    HttpError error;
    HttpVersion version;
    uint32_t code;
    const char *message;
  } cases[] = {
      {"HTTP/1.0 404 Not Found", HE_NONE, HVER_1_0, 404, "Not Found"},
      {"HTTP/1.1 200 OK", HE_NONE, HVER_1_1, 200, "OK"},
      {"HTTP/1.1 204", HE_NONE, HVER_1_1, 204, ""},
      {"HTTP 200", HE_NONE, HVER_UNKNOWN, 200, ""},
      {"HTTP/2.0 200 OK", HE_PROTOCOL, HVER_1_1, 500, ""},
      {"HTTP/1.2 200 OK", HE_PROTOCOL, HVER_1_1, 500, ""},
      {"HTTP/1.1 OK", HE_PROTOCOL, HVER_1_1, 500, ""},
      {"SIP/2.0 200 OK", HE_PROTOCOL, HVER_1_1, 500, ""},
      {"", HE_PROTOCOL, HVER_1_1, 500, ""},
  };
  for (const Case &c : cases) {
    HttpResponseData response;
    EXPECT_EQ(c.error, response.parseStartLine(c.line, strlen(c.line))) << c.line;
    EXPECT_EQ(c.version, response.version) << c.line;
    EXPECT_EQ(c.code, response.scode) << c.line;
    EXPECT_EQ(c.message, response.message) << c.line;
  }
}

TEST(HttpDataTest, RequestStartLines) {
  struct Case {
    const char *line;
    HttpError error;
    HttpVerb verb;
    const char *path;
    HttpVersion version;
  } cases[] = {
      {"get /x HTTP/1.1", HE_NONE, HV_GET, "/x", HVER_1_1},
      {"CONNECT h:443 HTTP/1.0", HE_NONE, HV_CONNECT, "h:443", HVER_1_0},
      {"FETCH /x HTTP/1.1", HE_PROTOCOL, HV_GET, "", HVER_1_1},
      {"GET /x HTTP/2.0", HE_PROTOCOL, HV_GET, "", HVER_1_1},
      {"GET /x", HE_PROTOCOL, HV_GET, "", HVER_1_1},
  };
  for (const Case &c : cases) {
    HttpRequestData request;
    EXPECT_EQ(c.error, request.parseStartLine(c.line, strlen(c.line))) << c.line;
    EXPECT_EQ(c.verb, request.verb) << c.line;
    EXPECT_EQ(c.path, request.path) << c.line;
    EXPECT_EQ(c.version, request.version) << c.line;
  }
}

TEST(HttpDataTest, FormatStartLines) {
  HttpRequestData request;
  request.verb = HV_HEAD;
  request.path = "/index.html";
  char buffer[64];
  size_t length = request.formatStartLine(buffer, sizeof(buffer));
  EXPECT_EQ("HEAD /index.html HTTP/1.1", std::string(buffer, length));

  HttpResponseData response;
  response.version = HVER_1_0;
  response.scode = 304;
  length = response.formatStartLine(buffer, sizeof(buffer));
  EXPECT_EQ("HTTP/1.0 304", std::string(buffer, length));
  response.message = "Not Modified";
  length = response.formatStartLine(buffer, sizeof(buffer));
  EXPECT_EQ("HTTP/1.0 304 Not Modified", std::string(buffer, length));
  length = response.formatStartLine(buffer, 8);
  EXPECT_EQ("HTTP/1.", std::string(buffer, length));
}

TEST(HttpDataTest, AbsoluteUri) {
  struct Case {
    HttpVerb verb;
    const char *path;
    const char *host; // null: no Host header
    bool ok;
    const char *uri;
  } cases[] = {
      {HV_GET, "/a?b", "example.org", true, "http://example.org/a?b"},
      {HV_GET, "/a", "example.org:8080", true, "http://example.org:8080/a"},
      {HV_GET, "/a", "example.org:80", true, "http://example.org/a"},
      {HV_GET, "http://other/x", nullptr, true, "http://other/x"},
      {HV_GET, "/a", nullptr, false, ""},
      {HV_GET, "/a", ":8080", false, ""},
      {HV_CONNECT, "h:443", "h", false, ""},
  };
  for (const Case &c : cases) {
    HttpRequestData request;
    request.verb = c.verb;
    request.path = c.path;
    if (c.host)
      request.SetHeader(HH_HOST, c.host);
    std::string uri;
    EXPECT_EQ(c.ok, request.getAbsoluteUri(&uri)) << c.path;
    EXPECT_EQ(c.uri, uri) << c.path;
  }
}

TEST(HttpDataTest, KeepAlive) {
  struct Case {
    HttpVersion version;
    const char *proxy_connection;
    const char *connection;
    bool keep;
  } cases[] = {
      {HVER_1_1, nullptr, nullptr, true},       {HVER_1_0, nullptr, nullptr, false},
      {HVER_1_0, nullptr, "keep-alive", true},  {HVER_1_1, nullptr, "close", false},
      {HVER_1_1, "close", "Keep-Alive", false}, {HVER_1_0, "Keep-Alive", "close", true},
  };
  for (const Case &c : cases) {
    HttpResponseData response;
    response.version = c.version;
    if (c.proxy_connection)
      response.SetHeader(HH_PROXY_CONNECTION, c.proxy_connection);
    if (c.connection)
      response.SetHeader(HH_CONNECTION, c.connection);
    EXPECT_EQ(c.keep, HttpShouldKeepAlive(response))
        << c.version << " " << (c.connection ? c.connection : "-");
  }
}

TEST(HttpDataTest, ClearResetsResponse) {
  HttpResponseData response;
  response.scode = 200;
  response.message = "OK";
  response.AddHeader("Age", "1");
  response.clear(true);
  EXPECT_EQ(500u, response.scode);
  EXPECT_TRUE(response.message.empty());
  EXPECT_EQ(response.begin(), response.end());
}

} // namespace
} // namespace talk_base
