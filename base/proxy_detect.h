// Finds the proxy that the user's browser or the system would use for a URL: the Firefox
// profile's preferences when the browser is Firefox, otherwise the system's settings (on this
// platform the conventional proxy environment variables). Also the proxy-list parser and the
// bypass-list matcher. Runs on the detector's worker thread; touches no shared state.
#ifndef BASE_PROXY_DETECT_H_
#define BASE_PROXY_DETECT_H_

#include <cstddef>
#include <map>
#include <string>

#include "base/proxy_info.h"
#include "base/url.h"

namespace talk_base {

enum UserAgent { UA_FIREFOX = 0, UA_INTERNETEXPLORER = 1, UA_OTHER = 2, UA_UNKNOWN = 3 };

typedef std::map<std::string, std::string> StringMap;

// Fills `proxy` (kind none on entry) for `url`; false when no source could be read.
bool DetectProxySettings(const char *user_agent, const char *url, ProxyInfo &proxy);

UserAgent ClassifyUserAgent(const char *user_agent);
// From the desktop's default handler of "http" URLs (mimeapps.list).
bool DefaultBrowserIsFirefox();

bool ReadFirefoxSettings(const char *url, ProxyInfo &proxy);
// The default profile's folder (with a trailing "/").
bool FindFirefoxProfile(std::string *path);
// "~/.mozilla/firefox/"; false without a home folder.
bool FirefoxProfileRoot(std::string *path);
// The "user_pref" lines whose names start with `prefix`, stored without it.
bool ReadPrefsFile(const std::string &path, const std::string &prefix, StringMap *settings);

// The system's settings: "https_proxy" (for secure URLs) or "http_proxy", else "all_proxy",
// in either case, with "no_proxy" as the bypass list (a domain there covers its hosts).
bool ReadSystemProxySettings(const char *url, ProxyInfo &proxy);
// Proxy auto-detection and configuration scripts; not available on this platform.
bool RunAutoProxy(const char *user_agent, const char *url, ProxyInfo &proxy);

bool ParseProxyList(const std::string &text, ProxyInfo &proxy);
bool BypassListMatches(const Url &url, const std::string &list, char separator);
bool BypassItemMatches(const Url &url, const char *item, size_t length);

} // namespace talk_base

#endif // BASE_PROXY_DETECT_H_
