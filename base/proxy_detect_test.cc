#include "base/proxy_detect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "testing/temp_folder.h"

namespace talk_base {
namespace {

TEST(ProxyDetectTest, ProxyLists) {
  struct Case {
    const char *list;
    bool ok;
    ProxyKind kind;
    const char *host;
    int port;
  } cases[] = {
      {"http=p1:80;https=p2:443;socks=p3:1080", true, ProxyKind::Socks5, "p3", 1080},
      {"p1:8080", true, ProxyKind::Unknown, "p1", 8080},
      {"p1:08080", false, ProxyKind::None, "", 0},
      {"p1:0x1F90", true, ProxyKind::Unknown, "p1", 8080},
      {"HTTPS=p2:443  p1:80", true, ProxyKind::Https, "p2", 443},
      {"https=a:1 https=b:2", true, ProxyKind::Https, "a", 1},
      {"nocolon;x:1y", false, ProxyKind::None, "", 0},
      {"", false, ProxyKind::None, "", 0},
  };
  for (const Case &c : cases) {
    ProxyInfo proxy;
    EXPECT_EQ(c.ok, ParseProxyList(c.list, proxy)) << c.list;
    EXPECT_EQ(c.kind, proxy.type) << c.list;
    EXPECT_EQ(c.host, proxy.address.hostname()) << c.list;
    EXPECT_EQ(c.port, proxy.address.port()) << c.list;
  }
}

TEST(ProxyDetectTest, BypassLists) {
  struct Case {
    const char *url;
    std::string list;
    char separator;
    bool matches;
  } cases[] = {
      {"http://a.local/", "*.local;10.0.0.0/8", ';', true},
      {"http://10.1.2.3/", "*.local;10.0.0.0/8", ';', true},
      {"http://10.1.2.3.example/", "*.local;10.0.0.0/8", ';', false},
      {"http://www.example.org/", ".example.org", ',', true},
      {"http://example.org/", ".example.org", ',', false},
      {"https://www.example.org/", ".example.org:443", ',', true},
      {"http://www.example.org/", ".example.org:443", ',', false},
      {"http://localhost/", "localhost, 127.0.0.1", ',', true},
      {"http://127.0.0.1:8080/", "  localhost ,127.0.0.1  ", ',', true},
      {"http://192.168.1.9/", "192.168.1.0/24", ',', true},
      {"http://192.168.2.9/", "192.168.1.0/24", ',', false},
      {"http://anything/", "0.0.0.0/0", ',', false},
      {"http://1.2.3.4/", "0.0.0.0/0", ',', true},
      {"http://h/", std::string(300, 'h'), ',', false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.matches, BypassListMatches(Url(c.url), c.list, c.separator))
        << c.url << " in " << c.list;
}

TEST(ProxyDetectTest, UserAgents) {
  EXPECT_EQ(UA_FIREFOX, ClassifyUserAgent("Mozilla/5.0 Firefox/120.0"));
  EXPECT_EQ(UA_INTERNETEXPLORER, ClassifyUserAgent("Mozilla/4.0 (compatible; MSIE 8.0)"));
  EXPECT_EQ(UA_UNKNOWN, ClassifyUserAgent(""));
  EXPECT_EQ(UA_OTHER, ClassifyUserAgent(nullptr));
  EXPECT_EQ(UA_OTHER, ClassifyUserAgent("vpstat"));
}

// A home folder of our own, with a Firefox profile and proxy variables as the test sets them.
class ProxyDetectHomeTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("HOME", home_.path().c_str(), 1);
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY", "XDG_CONFIG_HOME"})
      unsetenv(name);
    ASSERT_EQ(0, system(("mkdir -p " + home_.path() + ".mozilla/firefox/a " + home_.path() +
                         ".mozilla/firefox/b " + home_.path() + ".config")
                            .c_str()));
  }
  void WriteProfiles(const std::string &ini) {
    ASSERT_TRUE(home_.WriteFile(".mozilla/firefox/profiles.ini", ini));
  }
  void WritePrefs(const std::string &profile, const std::string &prefs) {
    ASSERT_TRUE(home_.WriteFile(".mozilla/firefox/" + profile + "/prefs.js", prefs));
  }

  TempFolder home_;
};

TEST_F(ProxyDetectHomeTest, FindsTheDefaultProfile) {
  struct Case {
    const char *ini;
    const char *profile; // empty: none
  } cases[] = {
      {"[Profile0]\nPath=a\n\n[Profile1]\nPath=b\nDefault=1\n", "b"},
      {"[Profile0]\nPath=a\nDefault=1\n[Profile1]\nPath=b\n", "a"},
      {"[Profile0]\nPath=a\n[Profile1]\r\nPath=b\r\n", "b"},
      {"[Profile0]\nDefault=1\nPath=a\n[Profile1]\nName=x\n", ""},
      {"[General]\nStartWithLastProfile=1\n", ""},
  };
  for (const Case &c : cases) {
    WriteProfiles(c.ini);
    std::string path;
    const bool found = FindFirefoxProfile(&path);
    EXPECT_EQ(*c.profile != '\0', found) << c.ini;
    if (found) {
      EXPECT_EQ(home_.path() + ".mozilla/firefox/" + c.profile + "/", path) << c.ini;
    }
  }
}

TEST_F(ProxyDetectHomeTest, ReadsFirefoxPreferences) {
  WriteProfiles("[Profile0]\nPath=a\nDefault=1\n");
  struct Case {
    const char *prefs;
    const char *url;
    ProxyKind kind;
    const char *host;
    int port;
    bool autodetect;
  } cases[] = {
      {"user_pref(\"network.proxy.type\", 1);\nuser_pref(\"network.proxy.http\", \"hp\");\n"
       "user_pref(\"network.proxy.http_port\", 3128);\n",
       "http://example.org/", ProxyKind::Https, "hp", 3128, false},
      {"user_pref(\"network.proxy.type\", 1);\nuser_pref(\"network.proxy.socks\", \"sp\");\n"
       "user_pref(\"network.proxy.socks_port\", 1080);\nuser_pref(\"network.proxy.http\", "
       "\"hp\");\n",
       "http://example.org/", ProxyKind::Socks5, "sp", 1080, false},
      {"user_pref(\"network.proxy.type\", 1);\nuser_pref(\"network.proxy.http\", \"hp\");\n"
       "user_pref(\"network.proxy.share_proxy_settings\", true);\n"
       "user_pref(\"network.proxy.http_port\", 8080);\n",
       "http://example.org/", ProxyKind::Unknown, "hp", 8080, false},
      {"user_pref(\"network.proxy.type\", 1);\nuser_pref(\"network.proxy.http\", \"hp\");\n",
       "http://localhost/", ProxyKind::None, "", 0, false},
      {"# comment\n/* block */\nuser_pref(\"network.proxy.type\", 0);\n", "http://example.org/",
       ProxyKind::None, "", 0, false},
  };
  for (const Case &c : cases) {
    WritePrefs("a", c.prefs);
    ProxyInfo proxy;
    EXPECT_TRUE(ReadFirefoxSettings(c.url, proxy)) << c.prefs;
    EXPECT_EQ(c.kind, proxy.type) << c.prefs;
    EXPECT_EQ(c.host, proxy.address.hostname()) << c.prefs;
    EXPECT_EQ(c.port, proxy.address.port()) << c.prefs;
  }
  // Automatic detection has no provider here: detection reports failure and no proxy.
  WritePrefs("a", "user_pref(\"network.proxy.type\", 4);\n");
  ProxyInfo proxy;
  EXPECT_FALSE(DetectProxySettings("Firefox", "http://example.org/", proxy));
  EXPECT_EQ(ProxyKind::None, proxy.type);
}

TEST_F(ProxyDetectHomeTest, FirefoxUserAgentReadsTheProfileWhateverTheSystemSays) {
  WriteProfiles("[Profile0]\nPath=a\n");
  WritePrefs("a", "user_pref(\"network.proxy.type\", 1);\nuser_pref(\"network.proxy.ssl\", "
                  "\"fp\");\nuser_pref(\"network.proxy.ssl_port\", 443);\n");
  setenv("http_proxy", "http://sys:3128", 1);
  ProxyInfo firefox;
  EXPECT_TRUE(DetectProxySettings("Mozilla/5.0 Firefox/120.0", "http://example.org/", firefox));
  EXPECT_EQ("fp", firefox.address.hostname());
  ProxyInfo system;
  EXPECT_TRUE(DetectProxySettings("vpstat", "http://example.org/", system));
  EXPECT_EQ("sys", system.address.hostname());
  // An unknown agent follows the default browser.
  ASSERT_TRUE(home_.WriteFile(".config/mimeapps.list",
                              "[Default Applications]\nx-scheme-handler/http=firefox.desktop\n"));
  ProxyInfo unknown;
  EXPECT_TRUE(DetectProxySettings("", "http://example.org/", unknown));
  EXPECT_EQ("fp", unknown.address.hostname());
  // The desktop's settings folder may be elsewhere.
  setenv("XDG_CONFIG_HOME", (home_.path() + "elsewhere").c_str(), 1);
  ProxyInfo moved;
  EXPECT_TRUE(DetectProxySettings("", "http://example.org/", moved));
  EXPECT_EQ("sys", moved.address.hostname()) << "no mimeapps.list there: not Firefox";
  ASSERT_EQ(0, mkdir((home_.path() + "elsewhere").c_str(), 0700));
  ASSERT_TRUE(home_.WriteFile("elsewhere/mimeapps.list",
                              "[Default Applications]\nx-scheme-handler/http=firefox.desktop\n"));
  EXPECT_TRUE(DefaultBrowserIsFirefox());
  unsetenv("XDG_CONFIG_HOME");
}

TEST_F(ProxyDetectHomeTest, SystemVariables) {
  struct Case {
    const char *name;
    const char *value;
    const char *url;
    ProxyKind kind;
    const char *host;
    int port;
    const char *user;
  } cases[] = {
      {"http_proxy", "http://proxy.lan:3128/", "http://example.org/", ProxyKind::Https, "proxy.lan",
       3128, ""},
      {"HTTPS_PROXY", "http://u:p@sec.lan:8443", "https://example.org/", ProxyKind::Https,
       "sec.lan", 8443, "u"},
      {"https_proxy", "http://sec.lan:8443", "http://example.org/", ProxyKind::None, "", 0, ""},
      {"all_proxy", "socks5://s.lan:1080", "http://example.org/", ProxyKind::Socks5, "s.lan", 1080,
       ""},
      {"all_proxy", "bare.lan:9000", "http://example.org/", ProxyKind::Unknown, "bare.lan", 9000,
       ""},
      {"all_proxy", "bad:port", "http://example.org/", ProxyKind::None, "", 0, ""},
  };
  for (const Case &c : cases) {
    setenv(c.name, c.value, 1);
    ProxyInfo proxy;
    EXPECT_TRUE(ReadSystemProxySettings(c.url, proxy)) << c.value;
    EXPECT_EQ(c.kind, proxy.type) << c.value;
    EXPECT_EQ(c.host, proxy.address.hostname()) << c.value;
    EXPECT_EQ(c.port, proxy.address.port()) << c.value;
    EXPECT_EQ(c.user, proxy.username) << c.value;
    unsetenv(c.name);
  }
  setenv("http_proxy", "http://u%40corp:p%3Aw+d@proxy.lan:3128", 1);
  ProxyInfo escaped;
  EXPECT_TRUE(ReadSystemProxySettings("http://example.org/", escaped));
  EXPECT_EQ("u@corp", escaped.username);
  std::string password(escaped.password.GetLength(), '\0');
  escaped.password.CopyTo(&password[0], false);
  EXPECT_EQ("p:w+d", password) << "only %XX is an escape in user information";

  // A plain domain covers the hosts below it, as every no_proxy reader takes it.
  struct Bypass {
    const char *no_proxy;
    const char *url;
    bool bypassed;
  } bypasses[] = {
      {"localhost,.corp.lan", "http://wiki.corp.lan/", true},
      {"localhost, corp.lan", "http://wiki.corp.lan/", true},
      {"corp.lan", "http://corp.lan/", true},
      {"corp.lan", "http://notcorp.lan/", false},
      {"10.0.0.0/8", "http://10.2.3.4/", true},
      {"*", "http://anything.example/", true},
      {"other.lan,", "http://corp.lan/", false},
  };
  setenv("http_proxy", "http://proxy.lan:3128", 1);
  for (const Bypass &b : bypasses) {
    setenv("no_proxy", b.no_proxy, 1);
    ProxyInfo proxy;
    EXPECT_TRUE(ReadSystemProxySettings(b.url, proxy)) << b.no_proxy;
    EXPECT_EQ(b.bypassed ? ProxyKind::None : ProxyKind::Https, proxy.type)
        << b.url << " with no_proxy " << b.no_proxy;
  }
}

} // namespace
} // namespace talk_base
