#include "base/http_data.h"

#include <string.h>
#include <strings.h>

#include <cstdio>

#include "base/url.h"

namespace talk_base {
namespace {

bool MergeAddsEntry(const std::string &name) {
  return strcasecmp(name.c_str(), ToString(HH_PROXY_AUTHENTICATE)) == 0 ||
         strcasecmp(name.c_str(), ToString(HH_SET_COOKIE)) == 0 ||
         strcasecmp(name.c_str(), ToString(HH_WWW_AUTHENTICATE)) == 0;
}

// Header values can carry credentials (the authorization lines).
void Wipe(std::string &value) { explicit_bzero(&value[0], value.size()); }

size_t Clamp(int written, size_t size) {
  if (written < 0 || size == 0)
    return 0;
  return static_cast<size_t>(written) < size ? static_cast<size_t>(written) : size - 1;
}

} // namespace

bool CaseInsensitiveLess::operator()(const std::string &a, const std::string &b) const {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

HttpData::HttpData() : version(HVER_1_1) {}

HttpData::~HttpData() { EraseHeaders(headers_.begin(), headers_.end()); }

void HttpData::EraseHeaders(HeaderMap::iterator first, HeaderMap::iterator last) {
  for (auto it = first; it != last; ++it)
    Wipe(it->second);
  headers_.erase(first, last);
}

HttpData::HeaderMap::const_iterator HttpData::FindFirst(const std::string &name) const {
  auto found = headers_.lower_bound(name);
  return found != headers_.end() && !headers_.key_comp()(name, found->first) ? found
                                                                             : headers_.end();
}

void HttpData::MergeHeader(const std::string &name, const std::string &value,
                           HeaderCombine combine) {
  if (combine == HC_AUTO)
    combine = MergeAddsEntry(name) ? HC_NO : HC_YES;
  if (combine == HC_REPLACE) {
    ClearHeader(name);
    headers_.emplace(name, value);
    return;
  }
  if (combine == HC_NO) {
    headers_.emplace(name, value);
    return;
  }
  auto existing = headers_.lower_bound(name);
  if (existing == headers_.end() || headers_.key_comp()(name, existing->first)) {
    headers_.emplace(name, value);
  } else if (combine == HC_YES) {
    existing->second.append(",").append(value);
  }
}

void HttpData::SetHeader(HttpHeader header, const std::string &value, bool overwrite) {
  SetHeader(ToString(header), value, overwrite);
}

void HttpData::SetHeader(const std::string &name, const std::string &value, bool overwrite) {
  MergeHeader(name, value, overwrite ? HC_REPLACE : HC_NEW);
}

void HttpData::ClearHeader(HttpHeader header) { ClearHeader(ToString(header)); }

void HttpData::ClearHeader(const std::string &name) {
  const auto range = headers_.equal_range(name);
  EraseHeaders(range.first, range.second);
}

bool HttpData::HasHeader(HttpHeader header, std::string *value) const {
  return HasHeader(ToString(header), value);
}

bool HttpData::HasHeader(const std::string &name, std::string *value) const {
  auto found = FindFirst(name);
  if (found == headers_.end())
    return false;
  if (value)
    *value = found->second;
  return true;
}

void HttpData::clear(bool release_document) {
  EraseHeaders(headers_.begin(), headers_.end());
  if (release_document)
    document.reset();
}

size_t HttpRequestData::formatStartLine(char *buffer, size_t size) const {
  return Clamp(snprintf(buffer, size, "%s %.*s HTTP/%s", ToString(verb),
                        static_cast<int>(path.size()), path.data(), ToString(version)),
               size);
}

HttpError HttpRequestData::parseStartLine(const char *line, size_t length) {
  const std::string text(line, length);
  unsigned int major = 0, minor = 0;
  int verb_end = 0, path_start = 0, path_end = 0;
  if (sscanf(text.c_str(), "%*s%n %n%*s%n HTTP/%u.%u", &verb_end, &path_start, &path_end, &major,
             &minor) != 2 ||
      major != 1 || minor > 1)
    return HE_PROTOCOL;
  HttpVerb parsed_verb;
  if (!FromString(parsed_verb, text.substr(0, verb_end)))
    return HE_PROTOCOL;
  verb = parsed_verb;
  version = minor == 0 ? HVER_1_0 : HVER_1_1;
  path = text.substr(path_start, path_end - path_start);
  return HE_NONE;
}

bool HttpRequestData::getAbsoluteUri(std::string *uri) const {
  if (verb == HV_CONNECT)
    return false;
  Url url(path);
  if (!url.host().empty()) {
    *uri = path;
    return true;
  }
  std::string host;
  if (!HasHeader(HH_HOST, &host))
    return false;
  uint16_t port = 80;
  const size_t colon = host.find(':');
  if (colon != std::string::npos) {
    port = static_cast<uint16_t>(strtoul(host.c_str() + colon + 1, nullptr, 10));
    host.resize(colon);
  }
  if (host.empty())
    return false;
  *uri = "http://" + host + (port == 80 ? std::string() : ":" + std::to_string(port)) + path;
  return true;
}

void HttpResponseData::clear(bool release_document) {
  HttpData::clear(release_document);
  scode = 500;
  message.clear();
}

size_t HttpResponseData::formatStartLine(char *buffer, size_t size) const {
  int written = snprintf(buffer, size, "HTTP/%s %u", ToString(version), scode);
  size_t length = Clamp(written, size);
  if (!message.empty() && length + 1 < size) {
    length += Clamp(snprintf(buffer + length, size - length, " %.*s",
                             static_cast<int>(message.size()), message.data()),
                    size - length);
  }
  return length;
}

HttpError HttpResponseData::parseStartLine(const char *line, size_t length) {
  const std::string text(line, length);
  unsigned int major = 0, minor = 0, code = 0;
  int consumed = 0;
  HttpVersion parsed_version;
  if (sscanf(text.c_str(), "HTTP %u%n", &code, &consumed) == 1) {
    parsed_version = HVER_UNKNOWN;
  } else if (sscanf(text.c_str(), "HTTP/%u.%u %u%n", &major, &minor, &code, &consumed) == 3 &&
             major == 1 && minor <= 1) {
    parsed_version = minor == 0 ? HVER_1_0 : HVER_1_1;
  } else {
    return HE_PROTOCOL;
  }
  size_t pos = static_cast<size_t>(consumed);
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
    ++pos;
  version = parsed_version;
  scode = code;
  message = text.substr(pos);
  return HE_NONE;
}

bool HttpShouldKeepAlive(const HttpResponseData &response) {
  std::string connection;
  if (response.HasHeader(HH_PROXY_CONNECTION, &connection) ||
      response.HasHeader(HH_CONNECTION, &connection))
    return strcasecmp(connection.c_str(), "Keep-Alive") == 0;
  return response.version != HVER_1_0;
}

} // namespace talk_base
