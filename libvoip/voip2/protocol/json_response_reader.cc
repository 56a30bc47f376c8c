/*
 * Answers typed lookups in a JSON document that is either parsed and owned here or borrowed from
 * the caller. Find walks the path, and the path getters build on it, adding their own conversion
 * rules and returning false when the value is missing or unsuitable. Pointers and references
 * handed out point into the document, so a new Parse on an owning reader invalidates them.
 */
#include "libvoip/voip2/protocol/json_response_reader.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "base/text_encoding.h"
#include "libvoip/voip2/protocol/json_text.h"

namespace im {

// The root points at a null value from the start, so lookups work before Parse. This relies on
// owned_ being declared, and so initialised, before root_.
JsonResponseReader::JsonResponseReader()
    : owned_(std::make_unique<Json::Value>()), root_(owned_.get()) {}

JsonResponseReader::JsonResponseReader(const Json::Value &root) : root_(&root) {}

JsonResponseReader::~JsonResponseReader() = default;

bool JsonResponseReader::Parse(const char *begin, const char *end) {
  owned_ = std::make_unique<Json::Value>();
  root_ = owned_.get();
  // A failed parse may leave partial content, so it is reset to null; root_ stays valid on every
  // path.
  if (!ParseJson(begin, end, owned_.get())) {
    *owned_ = Json::Value();
    return false;
  }
  if (owned_->isNull())
    return false;
  return !((owned_->isArray() || owned_->isObject()) && owned_->empty());
}

const Json::Value &JsonResponseReader::At(unsigned index) const {
  // Static storage keeps the returned reference valid after the call.
  static const Json::Value null_value;
  if (!root_->isArray() || index >= root_->size())
    return null_value;
  return (*root_)[index];
}

unsigned JsonResponseReader::Size() const { return root_->isArray() ? root_->size() : 0; }

const Json::Value *JsonResponseReader::Find(const std::string &path) const {
  std::vector<std::string> pieces;
  talk_base::tokenize(path, '/', &pieces);
  if (pieces.empty() || (pieces.size() == 1 && pieces[0] == "."))
    return root_;
  const Json::Value *current = root_;
  for (const std::string &piece : pieces) {
    // Checked at each step, because jsoncpp's find must not be called on scalars or arrays. For
    // "response/data/guid" both "response" and "data" have to be objects.
    if (!current->isObject())
      return nullptr;
    current = current->find(piece.data(), piece.data() + piece.size());
    if (current == nullptr)
      return nullptr;
  }
  return current;
}

bool JsonResponseReader::GetNode(const std::string &path, Json::Value *out) const {
  const Json::Value *value = Find(path);
  // A member that is present with the value null counts as found.
  if (value == nullptr)
    return false;
  *out = *value;
  return true;
}

bool JsonResponseReader::GetBool(const std::string &path, bool *out) const {
  const Json::Value *value = Find(path);
  if (value == nullptr)
    return false;
  if (value->isString()) {
    const std::string text = value->asString();
    if (text != "true" && text != "false")
      return false;
    *out = text == "true";
    return true;
  }
  if (!value->isConvertibleTo(Json::booleanValue))
    return false;
  *out = value->asBool();
  return true;
}

bool JsonResponseReader::GetString(const std::string &path, std::string *out) const {
  const Json::Value *value = Find(path);
  if (value == nullptr)
    return false;
  if (value->isString()) {
    *out = value->asString();
  } else if (value->isBool()) {
    *out = value->asBool() ? "true" : "false";
  } else if (value->isInt64()) {
    *out = std::to_string(value->asInt64());
  } else if (value->isUInt64()) {
    *out = std::to_string(value->asUInt64());
  } else if (value->isDouble()) {
    std::ostringstream text;
    // Default stream formatting keeps six significant digits, so 0.1234567 becomes "0.123457".
    text << value->asDouble();
    *out = text.str();
  } else {
    return false;
  }
  return true;
}

bool JsonResponseReader::GetInt(const std::string &path, int64_t *out) const {
  const Json::Value *value = Find(path);
  if (value == nullptr)
    return false;
  if (value->isString()) {
    const std::string text = value->asString();
    if (text.empty())
      return false;
    // strtol reports overflow only through errno and never clears it, so an old error would
    // otherwise spoil a good number. Comparing the end pointer rejects trailing characters, as in
    // "12a". The output is written before these checks and is meaningful only on success.
    errno = 0;
    char *end = nullptr;
    long parsed = std::strtol(text.c_str(), &end, 10);
    *out = parsed;
    // strtol would also take leading blanks, which a whole number does not have.
    return errno == 0 && end == text.c_str() + text.size() &&
           !std::isspace(static_cast<unsigned char>(text[0]));
  }
  // Signs differ by form: the number -5 is refused here, while the text "-5" is accepted above.
  if (!value->isConvertibleTo(Json::uintValue))
    return false;
  *out = value->asUInt();
  return true;
}

bool JsonResponseReader::GetStringList(const std::string &path,
                                       std::vector<std::string> *out) const {
  out->clear();
  const Json::Value *value = Find(path);
  if (value == nullptr || !value->isArray())
    return false;
  for (const Json::Value &element : *value) {
    // One non-text element fails the call, leaving the strings before it in the list.
    if (!element.isString())
      return false;
    out->push_back(element.asString());
  }
  return true;
}

} // namespace im
