#include "telvo/json_fields.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonFieldsTest, ReadersFollowTheirRules) {
  const nlohmann::json object = nlohmann::json::parse(R"({
    "text": "abc", "whole": 42, "negative": -7, "fraction": 4.5, "whole_double": 3.0,
    "big": 5000000000, "yes": true, "no": false, "nothing": null, "list": [1], "map": {"a": 1},
    "one": 1, "truth_text": "true"
  })");
  struct Case {
    const char *key;
    std::string text;
    int32_t number;
    bool flag;
  };
  const Case cases[] = {
      {"text", "abc", 0, false},
      {"whole", "42", 42, false},
      {"negative", "-7", -7, false},
      {"fraction", "4.500000", 4, false},
      {"whole_double", "3", 3, false},
      {"big", "2147483647", 2147483647, false},
      {"yes", "true", 0, true},
      {"no", "false", 0, false},
      {"nothing", "", 0, false},
      {"list", "", 0, false},
      {"map", "", 0, false},
      {"one", "1", 1, false},
      {"truth_text", "true", 0, false},
      {"missing", "", 0, false},
  };
  for (const Case &test : cases) {
    EXPECT_EQ(test.text, GetJsonString(object, test.key)) << test.key;
    EXPECT_EQ(test.number, GetJsonInt(object, test.key)) << test.key;
    EXPECT_EQ(test.flag, GetJsonBool(object, test.key)) << test.key;
  }
  // A value that is no object has no fields.
  EXPECT_EQ("", GetJsonString(nlohmann::json::array({1}), "0"));
}

TEST(JsonFieldsTest, CompactTextSortsKeysKeepsUtf8AndReplacesBadBytes) {
  const nlohmann::json value = {{"b", 1}, {"a", "\xd0\xaf\n"}, {"c", "\xff\xfe"}};
  EXPECT_EQ("{\"a\":\"\xd0\xaf\\n\",\"b\":1,\"c\":\"\xef\xbf\xbd\xef\xbf\xbd\"}",
            telvo::ToCompactText(value));
}

} // namespace
