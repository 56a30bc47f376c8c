/*
 * Splits URL text into host, port, path, query and a secure flag, and joins them again. Both
 * constructors leave path and query to SetFullPath, so the path is never empty and Text can simply
 * append the parts.
 */
#include "base/url.h"

#include <strings.h>

namespace talk_base {
namespace {

constexpr char kHttpScheme[] = "http://";
constexpr char kHttpsScheme[] = "https://";
constexpr uint16_t kHttpPort = 80;
constexpr uint16_t kHttpsPort = 443;

bool StartsWithNoCase(const std::string &text, const char *prefix, size_t prefix_length) {
  return text.size() >= prefix_length && strncasecmp(text.c_str(), prefix, prefix_length) == 0;
}

// Stops at the first character that is not a digit, so an empty text gives 0. Larger numbers are
// reduced modulo 65536: 70000 becomes 4464.
uint16_t ParsePort(const std::string &text) {
  uint32_t port = 0;
  for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    port = port * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  return static_cast<uint16_t>(port);
}

} // namespace

Url::Url(const std::string &text) {
  // Text with another scheme returns early below and must leave a cleared URL.
  Clear();
  size_t scheme_length;
  if (StartsWithNoCase(text, kHttpScheme, sizeof(kHttpScheme) - 1)) {
    scheme_length = sizeof(kHttpScheme) - 1;
    secure_ = false;
  } else if (StartsWithNoCase(text, kHttpsScheme, sizeof(kHttpsScheme) - 1)) {
    scheme_length = sizeof(kHttpsScheme) - 1;
    secure_ = true;
  } else {
    return;
  }
  // The search starts after the scheme so that its own slashes are not taken for the path.
  size_t path_start = text.find('/', scheme_length);
  if (path_start == std::string::npos) {
    path_start = text.size();
  }
  std::string authority = text.substr(scheme_length, path_start - scheme_length);
  size_t colon = authority.find(':');
  if (colon == std::string::npos) {
    host_ = authority;
    port_ = secure_ ? kHttpsPort : kHttpPort;
  } else {
    host_ = authority.substr(0, colon);
    port_ = ParsePort(authority.substr(colon + 1));
  }
  SetFullPath(text.substr(path_start));
}

Url::Url(const std::string &host, uint16_t port, const std::string &full_path)
    : host_(host), port_(port), secure_(port == kHttpsPort) {
  SetFullPath(full_path);
}

void Url::Clear() {
  host_.clear();
  path_ = "/";
  query_.clear();
  port_ = kHttpPort;
  secure_ = false;
}

void Url::SetFullPath(const std::string &full_path) {
  size_t question = full_path.find('?');
  path_ = full_path.substr(0, question);
  if (path_.empty()) {
    path_ = "/";
  }
  // The query keeps its '?', so "/?" still differs from "/" after a round trip.
  query_ = question == std::string::npos ? std::string() : full_path.substr(question);
}

std::string Url::Address() const {
  // The default follows the secure flag: https with port 80 is written with ":80".
  uint16_t default_port = secure_ ? kHttpsPort : kHttpPort;
  return port_ == default_port ? host_ : host_ + ":" + std::to_string(port_);
}

std::string Url::Text() const {
  return (secure_ ? kHttpsScheme : kHttpScheme) + Address() + path_ + query_;
}

} // namespace talk_base
