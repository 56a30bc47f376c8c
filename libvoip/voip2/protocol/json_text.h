// JSON text in and out through jsoncpp: the compact form the signalling formats send, and a parse
// that never throws. Pure functions, any thread.
#ifndef LIBVOIP_VOIP2_PROTOCOL_JSON_TEXT_H_
#define LIBVOIP_VOIP2_PROTOCOL_JSON_TEXT_H_

#include <json/value.h>

#include <cstddef>
#include <string>

namespace im {

// No spaces, members in byte order of their keys, one line feed at the end.
std::string ToCompactJson(const Json::Value &value);

// Parses with comments allowed. On failure *root holds what the parser built before the error
// (null when it gave up, e.g. on nesting too deep).
bool ParseJson(const char *begin, const char *end, Json::Value *root);

} // namespace im

#endif // LIBVOIP_VOIP2_PROTOCOL_JSON_TEXT_H_
