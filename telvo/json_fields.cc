#include "telvo/json_fields.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

const nlohmann::json *Field(const nlohmann::json &object, const char *key) {
  if (!object.is_object())
    return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// Numbers beyond 32 bits keep their sign and saturate instead of wrapping.
int32_t ClampToInt(double value) {
  if (std::isnan(value))
    return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int32_t WholeToInt(const nlohmann::json &number) {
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
  if (field->is_number_integer())
    return std::to_string(WholeToInt(*field));
  if (field->is_number_float()) {
    const double value = field->get<double>();
    if (value == std::trunc(value) && std::isfinite(value))
      return std::to_string(ClampToInt(value));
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

std::string ToCompactText(const nlohmann::json &value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace telvo
