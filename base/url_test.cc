/*
 * Checks Url through tables: one parses text and compares the separate parts and the rebuilt text,
 * the other builds from parts and compares the text alone.
 */
#include "base/url.h"

#include <gtest/gtest.h>

namespace talk_base {
namespace {

TEST(UrlTest, ParsesText) {
  struct Case {
    const char *text;
    const char *host;
    uint16_t port;
    const char *path;
    const char *query;
    bool secure;
    const char *round_trip;
  } cases[] = {
      {"HTTPS://host.example", "host.example", 443, "/", "", true, "https://host.example/"},
      {"http://h:8080/a/b?x=1", "h", 8080, "/a/b", "?x=1", false, "http://h:8080/a/b?x=1"},
      {"http://h/?", "h", 80, "/", "?", false, "http://h/?"},
      {"http://h:443/", "h", 443, "/", "", false, "http://h:443/"},
      {"https://h:80/p", "h", 80, "/p", "", true, "https://h:80/p"},
      {"http://h:70000/", "h", 4464, "/", "", false, "http://h:4464/"},
      {"http://h:/x?a?b", "h", 0, "/x", "?a?b", false, "http://h:0/x?a?b"},
      {"ftp://h/x", "", 80, "/", "", false, "http:///"},
      {"http:/h", "", 80, "/", "", false, "http:///"},
      {"", "", 80, "/", "", false, "http:///"},
  };
  for (const Case &c : cases) {
    Url url(c.text);
    EXPECT_EQ(c.host, url.host()) << c.text;
    EXPECT_EQ(c.port, url.port()) << c.text;
    EXPECT_EQ(c.path, url.path()) << c.text;
    EXPECT_EQ(c.query, url.query()) << c.text;
    EXPECT_EQ(c.secure, url.secure()) << c.text;
    EXPECT_EQ(c.round_trip, url.Text()) << c.text;
  }
}

// Here the port decides the scheme, so 443 gives https and 8080 gives http with the port shown. An
// empty path becomes "/", also before a query.
TEST(UrlTest, BuildsFromParts) {
  struct Case {
    uint16_t port;
    const char *full_path;
    const char *text;
  } cases[] = {
      {443, "/", "https://h/"},  {80, "/", "http://h/"}, {8080, "/", "http://h:8080/"},
      {80, "?q", "http://h/?q"}, {80, "", "http://h/"},
  };
  for (const Case &c : cases) {
    Url url("h", c.port, c.full_path);
    EXPECT_EQ(c.text, url.Text()) << c.port << " " << c.full_path;
  }
}

} // namespace
} // namespace talk_base
