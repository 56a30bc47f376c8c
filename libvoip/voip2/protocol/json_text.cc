#include "libvoip/voip2/protocol/json_text.h"

#include <json/reader.h>
#include <json/writer.h>

#include <exception>

namespace im {

// The peers compare these bytes, so the old writer and reader are kept on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

std::string ToCompactJson(const Json::Value &value) {
  Json::FastWriter writer;
  return writer.write(value);
}

bool ParseJson(const char *begin, const char *end, Json::Value *root) {
  *root = Json::Value();
  if (begin == nullptr || begin == end)
    return false;
  try {
    Json::Reader reader;
    return reader.parse(begin, end, *root, true);
  } catch (const std::exception &) {
    // The reader throws when nesting passes its depth limit.
    *root = Json::Value();
    return false;
  }
}

#pragma GCC diagnostic pop

} // namespace im
