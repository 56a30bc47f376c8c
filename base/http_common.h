// The vocabulary of the HTTP layer: versions, verbs, known header names, error codes, and the
// small text utilities (attribute lists, quoting, status classes, HTTP dates). Pure functions,
// any thread.
#ifndef BASE_HTTP_COMMON_H_
#define BASE_HTTP_COMMON_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/socket_address.h"

namespace talk_base {

enum HttpVersion { HVER_1_0 = 0, HVER_1_1 = 1, HVER_UNKNOWN = 2, HVER_LAST = HVER_UNKNOWN };

enum HttpVerb {
  HV_GET = 0,
  HV_POST = 1,
  HV_PUT = 2,
  HV_DELETE = 3,
  HV_CONNECT = 4,
  HV_HEAD = 5,
  HV_LAST = HV_HEAD
};

enum HttpHeader {
  HH_AGE,
  HH_CACHE_CONTROL,
  HH_CONNECTION,
  HH_CONTENT_DISPOSITION,
  HH_CONTENT_LENGTH,
  HH_CONTENT_RANGE,
  HH_CONTENT_TYPE,
  HH_COOKIE,
  HH_DATE,
  HH_ETAG,
  HH_EXPIRES,
  HH_HOST,
  HH_IF_MODIFIED_SINCE,
  HH_IF_NONE_MATCH,
  HH_KEEP_ALIVE,
  HH_LAST_MODIFIED,
  HH_LOCATION,
  HH_PROXY_AUTHENTICATE,
  HH_PROXY_AUTHORIZATION,
  HH_PROXY_CONNECTION,
  HH_RANGE,
  HH_SET_COOKIE,
  HH_TE,
  HH_TRAILERS,
  HH_TRANSFER_ENCODING,
  HH_UPGRADE,
  HH_USER_AGENT,
  HH_WWW_AUTHENTICATE,
  HH_LAST = HH_WWW_AUTHENTICATE
};

enum HttpError {
  HE_NONE = 0,
  HE_PROTOCOL = 1,
  HE_DISCONNECTED = 2,
  HE_OVERFLOW = 3,
  HE_CONNECT_FAILED = 4,
  HE_SOCKET_ERROR = 5,
  HE_SHUTDOWN = 6,
  HE_OPERATION_CANCELLED = 7,
  HE_AUTH = 8, // access denied
  HE_CERTIFICATE_EXPIRED = 9,
  HE_STREAM = 10,
  HE_CACHE = 11,
  HE_DEFAULT = HE_OPERATION_CANCELLED
};

const char *ToString(HttpVersion version);
bool FromString(HttpVersion &version, const std::string &name);
const char *ToString(HttpVerb verb);
bool FromString(HttpVerb &verb, const std::string &name);
const char *ToString(HttpHeader header);
bool FromString(HttpHeader &header, const std::string &name);

inline bool HttpCodeHasBody(uint32_t code) {
  return !(code >= 100 && code <= 199) && code != 204 && code != 304;
}
bool HttpCodeIsCacheable(uint32_t code);
bool HttpHeaderIsEndToEnd(HttpHeader header);
// Whether a header name (any case) is end to end; names not in the table are.
bool HttpHeaderNameIsEndToEnd(const std::string &name);

// The host name when the port is the default (443 when secure, else 80), else "host:port".
std::string HttpAddress(const SocketAddress &address, bool secure);

// `text` between double quotes, with a backslash before every double quote and backslash.
std::string quote(const std::string &text);

typedef std::pair<std::string, std::string> HttpAttribute;
typedef std::vector<HttpAttribute> HttpAttributeList;
// Parses challenge and cache-control values: names, optional "=value" (plain or quoted).
void HttpParseAttributes(const char *data, size_t length, HttpAttributeList &attributes);
// The first attribute named exactly `name`; `value` may be null.
bool HttpHasAttribute(const HttpAttributeList &attributes, const std::string &name,
                      std::string *value);
// The n-th attribute; `name` and `value` may be null.
bool HttpHasNthAttribute(const HttpAttributeList &attributes, size_t index, std::string *name,
                         std::string *value);

// An RFC 1123 date with a named or numeric zone, as seconds since 1970 (UTC). On failure
// `seconds` is left untouched.
bool HttpDateToSeconds(const std::string &date, uint32_t *seconds);

// Copies at most `buffer_size - 1` characters of `source` (up to its NUL when `source_length`
// is npos) and terminates; returns the count copied.
size_t strcpyn(char *buffer, size_t buffer_size, const char *source,
               size_t source_length = std::string::npos);

} // namespace talk_base

#endif // BASE_HTTP_COMMON_H_
