// Reading the page's JSON texts and their fields, and writing the plugin's JSON texts. Any thread.
#ifndef TELVO_JSON_FIELDS_H_
#define TELVO_JSON_FIELDS_H_

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

// A string as it is; a whole number as the decimal text of its 32-bit value; another number
// with six decimals; a boolean as "true" or "false"; anything else, or no such key, as "".
std::string GetJsonString(const nlohmann::json &object, const char *key);
// A number's value with the fraction dropped (clamped to 32 bits); anything else 0.
int32_t GetJsonInt(const nlohmann::json &object, const char *key);
// Only a JSON boolean counts; anything else is false.
bool GetJsonBool(const nlohmann::json &object, const char *key);

namespace telvo {

// Deeper page texts are refused: writing, comparing or copying a value recurses once per level.
constexpr int kMaxPageJsonDepth = 64;

// Parses a text from the page. On failure gives the reason, which never quotes the text (a
// malformed "voip_data" body holds the peers' credentials).
bool ParsePageJson(const std::string &text, nlohmann::json *value, std::string *error);

// A field of a page command that cannot be used as it is: the command is refused.
class FieldError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Strict readers of page command fields; each throws FieldError instead of coercing.
// A text: present, a string, not empty.
std::string RequireText(const nlohmann::json &object, const char *key);
// A text that names something (an account, a peer, a device, a file, a folder): as RequireText,
// and without NUL, which would cut it where it becomes a C string.
std::string RequireName(const nlohmann::json &object, const char *key);
// A string without NUL that may be empty.
std::string RequireNameOrEmpty(const nlohmann::json &object, const char *key);
// Optional fields: absent gives `absent`; present, it must be a JSON boolean.
bool OptionalBool(const nlohmann::json &object, const char *key, bool absent);
// Present, it must be a number within 32 bits; its fraction is dropped.
int32_t OptionalInt(const nlohmann::json &object, const char *key, int32_t absent);

// Compact text with keys in byte order and UTF-8 as it is; bytes that are not UTF-8 become
// U+FFFD, so no text the engine hands over can make writing fail.
std::string ToCompactText(const nlohmann::json &value);

} // namespace telvo

#endif // TELVO_JSON_FIELDS_H_
