/*
 * Turns request parameters into one query text. WriteIceConfigQuery fills the map and
 * WriteQueryText flattens it; the map's ordering, not the order of insertion, fixes the order of
 * the pairs.
 */
#include "libvoip/voip2/protocol/query_text.h"

#include "base/text_encoding.h"

namespace voip2 {

std::string WriteQueryText(const QueryParameters &parameters) {
  std::string text;
  for (const auto &[name, value] : parameters) {
    if (!text.empty())
      text += '&';
    // Names are written as they are, so they must need no encoding.
    text += name;
    text += '=';
    text += talk_base::UrlFormEncode(value);
  }
  return text;
}

std::string WriteIceConfigQuery(const std::string &peer, const im::SessionGuid &session,
                                bool pstn) {
  QueryParameters parameters{{"t", peer}, {"type", pstn ? "pstn" : "voip"}};
  if (!session.IsZero())
    parameters["guidSession"] = session.ToString();
  return WriteQueryText(parameters);
}

} // namespace voip2
