// Typed questions about a JSON document addressed by paths of member names separated by "/".
// Reads replies of the service and JSON inside signalling messages; one thread at a time.
#ifndef LIBVOIP_VOIP2_PROTOCOL_JSON_RESPONSE_READER_H_
#define LIBVOIP_VOIP2_PROTOCOL_JSON_RESPONSE_READER_H_

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace im {

class JsonResponseReader {
public:
  JsonResponseReader();
  // Borrows `root`, which must outlive the reader.
  explicit JsonResponseReader(const Json::Value &root);
  JsonResponseReader(const JsonResponseReader &) = delete;
  JsonResponseReader &operator=(const JsonResponseReader &) = delete;
  virtual ~JsonResponseReader();

  // True only when the text parses and its root is neither null nor an empty array or object.
  bool Parse(const char *begin, const char *end);

  const Json::Value &root() const { return *root_; }
  // The root's array element; null for anything else.
  const Json::Value &At(unsigned index) const;
  unsigned Size() const;

  // The value at the path; the empty path and "." name the root.
  const Json::Value *Find(const std::string &path) const;
  bool GetNode(const std::string &path, Json::Value *out) const;
  // "true" and "false" texts count as bools; other values as jsoncpp converts them.
  bool GetBool(const std::string &path, bool *out) const;
  // Strings as they are; bools and numbers as their text.
  bool GetString(const std::string &path, std::string *out) const;
  // A whole decimal text, or a number convertible to unsigned.
  bool GetInt(const std::string &path, int64_t *out) const;
  // An array of strings only; the list is emptied first.
  bool GetStringList(const std::string &path, std::vector<std::string> *out) const;

private:
  std::unique_ptr<Json::Value> owned_;
  const Json::Value *root_;
};

} // namespace im

#endif // LIBVOIP_VOIP2_PROTOCOL_JSON_RESPONSE_READER_H_
