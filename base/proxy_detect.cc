#include "base/proxy_detect.h"

#include <arpa/inet.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/file_stream.h"
#include "base/filesystem.h"
#include "base/string_utils.h"

namespace talk_base {
namespace {

constexpr size_t kMaxPrefLine = 1024;
constexpr size_t kMaxProxyEntry = 1023;
constexpr size_t kMaxBypassItem = 256;
constexpr char kDefaultBypass[] = "localhost, 127.0.0.1";

int Preference(ProxyKind kind) {
  switch (kind) {
  case ProxyKind::None:
    return 0;
  case ProxyKind::Unknown:
    return 1;
  case ProxyKind::Https:
    return 2;
  case ProxyKind::Socks5:
    return 3;
  }
  return 0;
}

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Lower(std::string text) {
  for (char &c : text)
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// Lines without their end-of-line characters; false when the file cannot be opened.
bool ReadLines(const std::string &path, std::vector<std::string> *lines) {
  std::unique_ptr<FileStream> file(Filesystem::OpenFile(Pathname(path), "r"));
  if (!file)
    return false;
  std::string line;
  while (file->ReadLine(&line) == SR_SUCCESS) {
    while (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines->push_back(line);
  }
  return true;
}

std::string Setting(const StringMap &settings, const std::string &key,
                    const std::string &fallback = std::string()) {
  auto found = settings.find(key);
  return found == settings.end() ? fallback : found->second;
}

uint16_t LeadingDecimal(const std::string &text) {
  return static_cast<uint16_t>(atoi(text.c_str()));
}

const char *Env(const char *lower, const char *upper) {
  const char *value = getenv(lower);
  if (!value || !*value)
    value = getenv(upper);
  return value && *value ? value : nullptr;
}

// "%XX" escapes of a URL's user information ("+" stays itself there).
std::string PercentDecode(const std::string &text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      decoded.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      decoded.push_back(text[i]);
    }
  }
  return decoded;
}

// The "no_proxy" convention: a plain domain also covers the hosts below it.
std::string NoProxyAsBypassList(const std::string &no_proxy) {
  std::string list;
  size_t pos = 0;
  while (pos <= no_proxy.size()) {
    size_t end = no_proxy.find(',', pos);
    if (end == std::string::npos)
      end = no_proxy.size();
    const std::string item = string_trim(no_proxy.substr(pos, end - pos));
    pos = end + 1;
    if (item.empty())
      continue;
    if (!list.empty())
      list += ',';
    list += item;
    if (item[0] != '.' && item[0] != '*')
      list += ",." + item;
  }
  return list;
}

// "scheme://user:password@host:port/" or "host:port" into the record.
bool ParseProxyUrl(const std::string &text, ProxyInfo &proxy) {
  std::string rest = text;
  ProxyKind kind = ProxyKind::Unknown;
  const size_t scheme_end = rest.find("://");
  if (scheme_end != std::string::npos) {
    const std::string scheme = Lower(rest.substr(0, scheme_end));
    if (scheme.compare(0, 5, "socks") == 0)
      kind = ProxyKind::Socks5;
    else if (scheme == "http" || scheme == "https")
      kind = ProxyKind::Https;
    rest = rest.substr(scheme_end + 3);
  }
  rest = rest.substr(0, rest.find('/'));
  const size_t at = rest.rfind('@');
  std::string user, password;
  if (at != std::string::npos) {
    const std::string credentials = rest.substr(0, at);
    rest = rest.substr(at + 1);
    const size_t colon = credentials.find(':');
    user = PercentDecode(credentials.substr(0, colon));
    if (colon != std::string::npos)
      password = PercentDecode(credentials.substr(colon + 1));
  }
  const size_t colon = rest.rfind(':');
  if (rest.empty() || colon == 0)
    return false;
  int port = kind == ProxyKind::Socks5 ? 1080 : 8080;
  std::string host = rest;
  if (colon != std::string::npos) {
    char *end = nullptr;
    const long value = strtol(rest.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || value <= 0 || value > 65535)
      return false;
    port = static_cast<int>(value);
    host = rest.substr(0, colon);
  }
  proxy.type = kind;
  proxy.address = SocketAddress(host, port);
  proxy.username = user;
  proxy.password = CryptString(InsecureCryptStringImpl(password));
  return true;
}

} // namespace

UserAgent ClassifyUserAgent(const char *user_agent) {
  if (!user_agent)
    return UA_OTHER;
  if (strstr(user_agent, "Firefox"))
    return UA_FIREFOX;
  if (strstr(user_agent, "MSIE"))
    return UA_INTERNETEXPLORER;
  return *user_agent == '\0' ? UA_UNKNOWN : UA_OTHER;
}

bool DetectProxySettings(const char *user_agent, const char *url, ProxyInfo &proxy) {
  bool success;
  switch (ClassifyUserAgent(user_agent)) {
  case UA_FIREFOX:
    success = ReadFirefoxSettings(url, proxy);
    break;
  case UA_UNKNOWN:
    success = DefaultBrowserIsFirefox() ? ReadFirefoxSettings(url, proxy)
                                        : ReadSystemProxySettings(url, proxy);
    break;
  default:
    success = ReadSystemProxySettings(url, proxy);
    break;
  }
  if (success && (proxy.autodetect || !proxy.autoconfig_url.empty())) {
    success = RunAutoProxy(user_agent, url, proxy);
    if (!success)
      proxy.type = ProxyKind::None;
  }
  return success;
}

bool DefaultBrowserIsFirefox() {
  const char *config = getenv("XDG_CONFIG_HOME");
  const char *home = getenv("HOME");
  std::string folder;
  if (config && *config == '/')
    folder = config;
  else if (home && *home)
    folder = std::string(home) + "/.config";
  else
    return false;
  std::vector<std::string> lines;
  if (!ReadLines(folder + "/mimeapps.list", &lines))
    return false;
  for (const std::string &line : lines) {
    if (line.compare(0, 22, "x-scheme-handler/http=") == 0)
      return Lower(line).find("firefox") != std::string::npos;
  }
  return false;
}

bool FirefoxProfileRoot(std::string *path) {
  const char *home = getenv("HOME");
  if (!home || !*home)
    return false;
  std::string folder = home;
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  *path = folder + "/.mozilla/firefox/";
  return true;
}

bool FindFirefoxProfile(std::string *path) {
  std::string root;
  if (!FirefoxProfileRoot(&root))
    return false;
  std::vector<std::string> lines;
  if (!ReadLines(root + "profiles.ini", &lines))
    return false;
  std::string candidate;
  bool relative = true;
  for (const std::string &line : lines) {
    if (line.empty())
      continue;
    if (line[0] == '[') {
      relative = true;
      candidate.clear();
    } else if (line.compare(0, 11, "IsRelative=") == 0 && line.size() >= 12) {
      relative = line[11] != '0';
    } else if (line.compare(0, 5, "Path=") == 0 && line.size() >= 6) {
      candidate = (relative ? root : std::string()) + line.substr(5) + "/";
    } else if (line.compare(0, 8, "Default=") == 0 && line.size() >= 9 && line[8] != '0' &&
               !candidate.empty()) {
      break;
    }
  }
  if (candidate.empty())
    return false;
  *path = candidate;
  return true;
}

bool ReadPrefsFile(const std::string &path, const std::string &prefix, StringMap *settings) {
  std::vector<std::string> lines;
  if (!ReadLines(path, &lines))
    return false;
  for (const std::string &line : lines) {
    if (line.empty() || line.size() > kMaxPrefLine || line[0] == '#' ||
        line.compare(0, 2, "/*") == 0 || line.compare(0, 2, " *") == 0)
      continue;
    const std::string copy = line.substr(0, kMaxPrefLine - 1);
    int name_start = -1, name_end = -1, value_start = -1, value_end = -1;
    sscanf(copy.c_str(), "user_pref(\"%n%*[^\"]%n\", %n%*[^)]%n);", &name_start, &name_end,
           &value_start, &value_end);
    if (value_end < 0)
      continue;
    const std::string name = copy.substr(name_start, name_end - name_start);
    std::string value = copy.substr(value_start, value_end - value_start);
    if (value.size() >= 2 && value[0] == '"')
      value = value.substr(1, value.size() - 2);
    if (name.compare(0, prefix.size(), prefix) == 0 && !value.empty())
      (*settings)[name.substr(prefix.size())] = value;
  }
  return true;
}

bool ReadFirefoxSettings(const char *url_text, ProxyInfo &proxy) {
  const Url url(url_text ? url_text : "");
  std::string profile;
  if (!FindFirefoxProfile(&profile))
    return false;
  StringMap settings;
  if (!ReadPrefsFile(profile + "prefs.js", "network.proxy.", &settings))
    return false;
  proxy.bypass_list = Setting(settings, "no_proxies_on", kDefaultBypass);
  const std::string type = Setting(settings, "type");
  if (type == "1") {
    if (BypassListMatches(url, proxy.bypass_list, ','))
      return true;
    if (Setting(settings, "share_proxy_settings") == "true") {
      proxy.type = ProxyKind::Unknown;
      proxy.address =
          SocketAddress(Setting(settings, "http"), LeadingDecimal(Setting(settings, "http_port")));
    } else if (settings.count("socks")) {
      proxy.type = ProxyKind::Socks5;
      proxy.address = SocketAddress(Setting(settings, "socks"),
                                    LeadingDecimal(Setting(settings, "socks_port")));
    } else if (settings.count("ssl")) {
      proxy.type = ProxyKind::Https;
      proxy.address =
          SocketAddress(Setting(settings, "ssl"), LeadingDecimal(Setting(settings, "ssl_port")));
    } else if (settings.count("http")) {
      proxy.type = ProxyKind::Https;
      proxy.address =
          SocketAddress(Setting(settings, "http"), LeadingDecimal(Setting(settings, "http_port")));
    }
  } else if (type == "2") {
    proxy.autoconfig_url = Setting(settings, "autoconfig_url");
  } else if (type == "4") {
    proxy.autodetect = true;
  }
  return true;
}

bool ReadSystemProxySettings(const char *url_text, ProxyInfo &proxy) {
  const Url url(url_text ? url_text : "");
  const char *bypass = Env("no_proxy", "NO_PROXY");
  proxy.bypass_list = bypass ? NoProxyAsBypassList(bypass) : "";
  if (BypassListMatches(url, proxy.bypass_list, ','))
    return true;
  const char *value = url.secure() ? Env("https_proxy", "HTTPS_PROXY") : nullptr;
  if (!value)
    value = Env("http_proxy", "HTTP_PROXY");
  if (!value)
    value = Env("all_proxy", "ALL_PROXY");
  if (value)
    ParseProxyUrl(value, proxy);
  return true;
}

bool RunAutoProxy(const char *, const char *, ProxyInfo &) { return false; }

bool ParseProxyList(const std::string &text, ProxyInfo &proxy) {
  static const char kSeparators[] = " ;\t";
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find_first_of(kSeparators, pos);
    const std::string entry = text.substr(pos, end == std::string::npos ? end : end - pos);
    pos = end == std::string::npos ? text.size() : text.find_first_not_of(kSeparators, end);
    if (pos == std::string::npos)
      pos = text.size();
    if (entry.empty() || entry.size() > kMaxProxyEntry)
      continue;
    const size_t colon = entry.find(':');
    if (colon == std::string::npos)
      continue;
    char *number_end = nullptr;
    const long port = strtol(entry.c_str() + colon + 1, &number_end, 0);
    if (*number_end != '\0')
      continue;
    std::string host = entry.substr(0, colon);
    ProxyKind kind = ProxyKind::Unknown;
    const size_t equals = host.find('=');
    if (equals != std::string::npos) {
      const std::string protocol = host.substr(0, equals);
      host = host.substr(equals + 1);
      if (strcasecmp(protocol.c_str(), "socks") == 0)
        kind = ProxyKind::Socks5;
      else if (strcasecmp(protocol.c_str(), "https") == 0)
        kind = ProxyKind::Https;
    }
    if (Preference(kind) > Preference(proxy.type)) {
      proxy.type = kind;
      proxy.address.SetIP(host);
      proxy.address.SetPort(static_cast<uint16_t>(port));
    }
  }
  return proxy.type != ProxyKind::None;
}

bool BypassListMatches(const Url &url, const std::string &list, char separator) {
  size_t pos = 0;
  while (pos < list.size()) {
    while (pos < list.size() && IsWhite(list[pos]))
      ++pos;
    size_t end = list.find(separator, pos);
    if (end == std::string::npos)
      end = list.size();
    size_t item_end = end;
    while (item_end > pos && IsWhite(list[item_end - 1]))
      --item_end;
    const size_t length = item_end - pos;
    if (length > 0 && length < kMaxBypassItem && BypassItemMatches(url, list.data() + pos, length))
      return true;
    pos = end + 1;
  }
  return false;
}

bool BypassItemMatches(const Url &url, const char *item_text, size_t length) {
  std::string item(item_text, length);
  const size_t colon = item.find(':');
  if (colon != std::string::npos) {
    if (atoi(item.c_str() + colon + 1) != url.port())
      return false;
    item.resize(colon);
  }
  int a, b, c, d, bits;
  const int fields = sscanf(item.c_str(), "%d.%d.%d.%d/%d", &a, &b, &c, &d, &bits);
  if (fields >= 4) {
    if (fields < 5 || bits > 32)
      bits = 32;
    if (bits < 0)
      bits = 0;
    in_addr host;
    if (inet_pton(AF_INET, url.host().c_str(), &host) != 1)
      return false; // a host name never matches an address item
    const uint32_t mask = bits == 0 ? 0 : 0xFFFFFFFFu << (32 - bits);
    const uint32_t address = (static_cast<uint32_t>(a & 255) << 24) |
                             (static_cast<uint32_t>(b & 255) << 16) |
                             (static_cast<uint32_t>(c & 255) << 8) | static_cast<uint32_t>(d & 255);
    return (ntohl(host.s_addr) & mask) == (address & mask);
  }
  const std::string &host = url.host();
  if (!item.empty() && item[0] == '.') {
    return host.size() > item.size() &&
           strcasecmp(host.c_str() + host.size() - item.size(), item.c_str()) == 0;
  }
  return string_match(host.c_str(), item.c_str());
}

} // namespace talk_base
