#include "libvoip/voip2/config.h"

#include <json/json.h>

#include <memory>

namespace config {

// A null value is refused by every type; booleans count as numbers but numbers not as booleans.
template <> bool ConfigField<bool>::FromJson(const Json::Value &value) {
  if (!value.isBool())
    return false;
  value_ = value.asBool();
  return true;
}

template <> bool ConfigField<int>::FromJson(const Json::Value &value) {
  if (value.isBool()) {
    value_ = value.asBool() ? 1 : 0;
    return true;
  }
  // isInt also takes an integral real within range.
  if (!value.isInt())
    return false;
  value_ = value.asInt();
  return true;
}

template <> bool ConfigField<unsigned>::FromJson(const Json::Value &value) {
  if (value.isBool()) {
    value_ = value.asBool() ? 1 : 0;
    return true;
  }
  if (!value.isUInt())
    return false;
  value_ = value.asUInt();
  return true;
}

template <> bool ConfigField<std::string>::FromJson(const Json::Value &value) {
  if (!value.isString() && !value.isNumeric() && !value.isBool())
    return false;
  value_ = value.asString();
  return true;
}

Config &Config::Instance() {
  static Config config;
  return config;
}

namespace {

// jsoncpp reports syntax errors by result but may throw on resource limits: both are a failure.
bool ReadJsonObject(const std::string &text, Json::Value *root) {
  Json::CharReaderBuilder builder;
  builder["failIfExtra"] = true;
  builder["collectComments"] = false;
  try {
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), root, &errors))
      return false;
  } catch (const std::exception &) {
    return false;
  }
  return root->isObject();
}

} // namespace

bool Config::Parse(const std::string &text) {
  if (text.empty())
    return true;
  Json::Value root;
  if (!ReadJsonObject(text, &root))
    return false;
  bool all_taken = true;
  for (const std::string &key : root.getMemberNames()) {
    auto field = fields_.find(key);
    if (field == fields_.end()) {
      all_taken = false;
      continue;
    }
    all_taken = field->second->FromJson(root[key]) && all_taken;
  }
  return all_taken;
}

void Config::ResetForTesting() {
  for (auto &entry : fields_)
    entry.second->ResetToDefault();
}

} // namespace config
