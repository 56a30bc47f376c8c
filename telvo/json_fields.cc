/*
 * Reads fields out of the page's JSON in two ways and writes JSON text back. The GetJson readers
 * coerce what they find and fall back to an empty or zero value, while the telvo readers throw
 * FieldError for a value they would have to coerce. Both look keys up through Field, which keeps
 * an absent key apart from a present null. ParsePageJson bounds the nesting before the readers see
 * a value, and its errors leave out the page's text.
 */
#include "telvo/json_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Thrown out of the parser's callback to stop it at the first level too deep.
struct NestedTooDeep {};

// The library's messages end by quoting what they read last ("; last read: '...'", or a
// number's text); a page's text is never repeated.
std::string WithoutQuote(const char *message) {
  std::string text = message;
  // npos is the largest size_t, so min picks the earlier marker, and with neither found nothing is
  // cut. A message ending in "parsing '1e999'" keeps its text up to "parsing".
  const size_t quote = std::min(text.find("; last read"), text.find(" '"));
  if (quote < text.size())
    text.erase(quote);
  return text;
}

// The pointer leads into the object, so it holds only while the object lives unchanged. A key set
// to null gives a pointer to a null value, not nullptr.
const nlohmann::json *Field(const nlohmann::json &object, const char *key) {
  if (!object.is_object())
    return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// Numbers beyond 32 bits keep their sign and saturate instead of wrapping.
int32_t ClampToInt(double value) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(value))
    return 0;
  // Both limits are exact as doubles, so what passes the two checks fits the cast: 5e9 gives
  // 2147483647, and -4.5 gives -4.
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int32_t WholeToInt(const nlohmann::json &number) {
  // Unsigned values are read apart because one above the int64_t range would turn negative:
  // 18446744073709551615 would read as -1 instead of saturating.
  if (number.is_number_unsigned()) {
    const uint64_t value = number.get<uint64_t>();
    return value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
               ? std::numeric_limits<int32_t>::max()
               : static_cast<int32_t>(value);
  }
  const int64_t value = number.get<int64_t>();
  if (value > std::numeric_limits<int32_t>::max())
    return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min())
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

} // namespace

std::string GetJsonString(const nlohmann::json &object, const char *key) {
  const nlohmann::json *field = Field(object, key);
  if (!field)
    return std::string();
  if (field->is_string())
    return field->get<std::string>();
  if (field->is_boolean())
    return field->get<bool>() ? "true" : "false";
  // True for signed and unsigned whole numbers alike, which is what WholeToInt expects.
  if (field->is_number_integer())
    return std::to_string(WholeToInt(*field));
  if (field->is_number_float()) {
    const double value = field->get<double>();
    // Whole doubles print without decimals, so 3.0 gives "3" and 4.5 goes on to "4.500000".
    // Infinity equals its own trunc, hence the isfinite test.
    if (value == std::trunc(value) && std::isfinite(value))
      return std::to_string(ClampToInt(value));
    // Room for any double: the largest takes 309 digits, a sign, a point and six decimals, 317
    // characters.
    char text[512];
    std::snprintf(text, sizeof(text), "%f", value);
    return text;
  }
  return std::string();
}

int32_t GetJsonInt(const nlohmann::json &object, const char *key) {
  const nlohmann::json *field = Field(object, key);
  if (!field || !field->is_number())
    return 0;
  if (field->is_number_integer())
    return WholeToInt(*field);
  return ClampToInt(field->get<double>());
}

bool GetJsonBool(const nlohmann::json &object, const char *key) {
  const nlohmann::json *field = Field(object, key);
  return field && field->is_boolean() && field->get<bool>();
}

namespace telvo {

bool ParsePageJson(const std::string &text, nlohmann::json *value, std::string *error) {
  // The depth counts the levels already open, so the outermost bracket arrives with 0. With a
  // limit of 64, level 64 arrives with 63 and passes, and level 65 throws. Returning false would
  // merely discard the value and let the parser go on.
  const auto limit_depth = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json &) {
    if ((event == nlohmann::json::parse_event_t::object_start ||
         event == nlohmann::json::parse_event_t::array_start) &&
        depth >= kMaxPageJsonDepth)
      throw NestedTooDeep();
    return true;
  };
  try {
    *value = nlohmann::json::parse(text, limit_depth);
    return true;
  } catch (const NestedTooDeep &) {
    *error = "nested deeper than " + std::to_string(kMaxPageJsonDepth) + " levels";
  } catch (const nlohmann::json::exception &failure) {
    *error = WithoutQuote(failure.what());
  }
  *value = nlohmann::json();
  // A failed parse leaves a null value, so the caller cannot mistake earlier contents for the
  // page's.
  return false;
}

namespace {

// A null value counts as present, so it is refused for its type rather than as missing. The
// messages name the key and leave the value out.
const nlohmann::json &Present(const nlohmann::json &object, const char *key) {
  const nlohmann::json *field = Field(object, key);
  if (!field)
    throw FieldError(std::string(key) + " is missing");
  return *field;
}

// Returns a reference into the object without copying, so the object must outlive its use.
const std::string &StringField(const nlohmann::json &object, const char *key) {
  const nlohmann::json &field = Present(object, key);
  if (!field.is_string())
    throw FieldError(std::string(key) + " is not a text");
  return field.get_ref<const std::string &>();
}

} // namespace

std::string RequireText(const nlohmann::json &object, const char *key) {
  const std::string &text = StringField(object, key);
  if (text.empty())
    throw FieldError(std::string(key) + " is empty");
  return text;
}

std::string RequireNameOrEmpty(const nlohmann::json &object, const char *key) {
  const std::string &text = StringField(object, key);
  if (text.find('\0') != std::string::npos)
    throw FieldError(std::string(key) + " holds a NUL");
  return text;
}

std::string RequireName(const nlohmann::json &object, const char *key) {
  // Called for its checks alone: an empty text stops here, while "a\0b" passes and is refused by
  // the next call.
  RequireText(object, key);
  return RequireNameOrEmpty(object, key);
}

bool OptionalBool(const nlohmann::json &object, const char *key, bool absent) {
  const nlohmann::json *field = Field(object, key);
  if (!field)
    return absent;
  if (!field->is_boolean())
    throw FieldError(std::string(key) + " is not a boolean");
  return field->get<bool>();
}

int32_t OptionalInt(const nlohmann::json &object, const char *key, int32_t absent) {
  const nlohmann::json *field = Field(object, key);
  if (!field)
    return absent;
  if (!field->is_number())
    throw FieldError(std::string(key) + " is not a number");
  // Read by stored kind, since 18446744073709551615 taken as int64_t would be -1 and pass the
  // range check below.
  const double value = field->is_number_unsigned()  ? static_cast<double>(field->get<uint64_t>())
                       : field->is_number_integer() ? static_cast<double>(field->get<int64_t>())
                                                    : field->get<double>();
  // Whole numbers beyond 2^53 lose precision here, but stay beyond the range all the same.
  if (!(value > std::numeric_limits<int32_t>::min() - 1.0 &&
        value < std::numeric_limits<int32_t>::max() + 1.0))
    throw FieldError(std::string(key) + " is out of range");
  // The open bounds one beyond each limit let in fractions that truncate into range: 2147483647.9
  // gives 2147483647, while 2147483648 was refused. The negated test also refuses NaN.
  return static_cast<int32_t>(value);
}

std::string ToCompactText(const nlohmann::json &value) {
  // The -1 keeps the text on one line and false leaves non-ASCII characters unescaped. The
  // library's default handler would throw on invalid UTF-8.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace telvo
