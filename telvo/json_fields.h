// Reading fields of the page's JSON objects and writing the plugin's JSON texts. Any thread.
#ifndef TELVO_JSON_FIELDS_H_
#define TELVO_JSON_FIELDS_H_

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

// A string as it is; a whole number as the decimal text of its 32-bit value; another number
// with six decimals; a boolean as "true" or "false"; anything else, or no such key, as "".
std::string GetJsonString(const nlohmann::json &object, const char *key);
// A number's value with the fraction dropped (clamped to 32 bits); anything else 0.
int32_t GetJsonInt(const nlohmann::json &object, const char *key);
// Only a JSON boolean counts; anything else is false.
bool GetJsonBool(const nlohmann::json &object, const char *key);

namespace telvo {

// Compact text with keys in byte order and UTF-8 as it is; bytes that are not UTF-8 become
// U+FFFD, so no text the engine hands over can make writing fail.
std::string ToCompactText(const nlohmann::json &value);

} // namespace telvo

#endif // TELVO_JSON_FIELDS_H_
