/*
 * Pins down the JSON helpers with tables of cases: the coercing readers, the strict ones, the
 * depth limit and the text writer. Each reader table runs one key through three readers, so a row
 * shows how the same value fares with each. The expectations do not stop a test, so one failing
 * row leaves the others to run.
 */
#include "telvo/json_fields.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonFieldsTest, ReadersFollowTheirRules) {
  const nlohmann::json object = nlohmann::json::parse(R"({
    "text": "abc", "whole": 42, "negative": -7, "fraction": 4.5, "whole_double": 3.0,
    "big": 5000000000, "yes": true, "no": false, "nothing": null, "list": [1], "map": {"a": 1},
    "one": 1, "truth_text": "true"
  })");
  // One key with the answers of GetJsonString, GetJsonInt and GetJsonBool, in that order.
  struct Case {
    const char *key;
    std::string text;
    int32_t number;
    bool flag;
  };
  // The rows cover each JSON type and a missing key. 5000000000 is beyond 32 bits and saturates;
  // the number 1 and the text "true" both stay false as flags.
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
  // Keys are given out of order to show the sorting. The two bytes of "a" form one valid UTF-8
  // character and stay, the line break is escaped, and each of the two bad bytes becomes its own
  // U+FFFD.
  const nlohmann::json value = {{"b", 1}, {"a", "\xd0\xaf\n"}, {"c", "\xff\xfe"}};
  EXPECT_EQ("{\"a\":\"\xd0\xaf\\n\",\"b\":1,\"c\":\"\xef\xbf\xbd\xef\xbf\xbd\"}",
            telvo::ToCompactText(value));
}

TEST(JsonFieldsTest, PageTextsNestedTooDeepAreRefusedWithoutQuotingThem) {
  struct Case {
    std::string text;
    bool read;
  };
  // nested(2) gives "[[]]": as many levels as asked for, with nothing inside.
  auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  // The object around a list is a level too, so 63 lists inside it reach the limit of 64 and 64
  // exceed it. The last row fails for its missing brace, not its depth, and checks that the error
  // does not repeat the page's text.
  const Case cases[] = {
      {nested(telvo::kMaxPageJsonDepth), true},
      {nested(telvo::kMaxPageJsonDepth + 1), false},
      {"{\"a\":" + nested(telvo::kMaxPageJsonDepth - 1) + "}", true},
      {"{\"a\":" + nested(telvo::kMaxPageJsonDepth) + "}", false},
      {nested(100000), false},
      {"{\"pwd\":\"secret-value\"", false},
  };
  for (const Case &test : cases) {
    nlohmann::json value;
    std::string error;
    // A failure prints the text's size, as one row is 200000 characters long.
    EXPECT_EQ(test.read, telvo::ParsePageJson(test.text, &value, &error)) << test.text.size();
    EXPECT_EQ(std::string::npos, error.find("secret")) << error;
    if (!test.read) {
      EXPECT_FALSE(error.empty());
      EXPECT_TRUE(value.is_null());
    }
  }
}

TEST(JsonFieldsTest, StrictReadersRefuseWhatTheyWouldHaveToCoerce) {
  const nlohmann::json object = nlohmann::json::parse(R"({
    "text": "abc", "empty": "", "nul": "a\u0000b", "whole": 42, "fraction": 3.9,
    "top": 2147483647, "bottom": -2147483648, "over": 2147483648, "under": -2147483649,
    "huge": 18446744073709551615, "vast": 1e300, "yes": true, "nothing": null, "list": []
  })");
  struct Case {
    const char *key;
    const char *text; // RequireName's answer, or nullptr: refused
    int64_t number;   // OptionalInt's answer, or INT64_MIN: refused
    int flag;         // OptionalBool's answer, or -1: refused
  };
  // Lies outside what OptionalInt can return, so it cannot be confused with an answer.
  const int64_t refused = INT64_MIN;
  const Case cases[] = {
      {"text", "abc", refused, -1},
      {"empty", nullptr, refused, -1},
      {"nul", nullptr, refused, -1},
      {"whole", nullptr, 42, -1},
      {"fraction", nullptr, 3, -1},
      {"top", nullptr, 2147483647, -1},
      {"bottom", nullptr, -2147483648LL, -1},
      {"over", nullptr, refused, -1},
      {"under", nullptr, refused, -1},
      {"huge", nullptr, refused, -1},
      {"vast", nullptr, refused, -1},
      {"yes", nullptr, refused, 1},
      {"nothing", nullptr, refused, -1},
      {"list", nullptr, refused, -1},
      {"missing", nullptr, 7, 0},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.key);
    // Each block checks both outcomes: a returned value is compared with the row, and a thrown
    // FieldError requires the row to say refused.
    try {
      EXPECT_EQ(test.text, telvo::RequireName(object, test.key));
      EXPECT_NE(nullptr, test.text);
    } catch (const telvo::FieldError &) {
      EXPECT_EQ(nullptr, test.text);
    }
    try {
      // The 7 is the absent value, so it is expected in the "missing" row alone.
      EXPECT_EQ(test.number, telvo::OptionalInt(object, test.key, 7));
    } catch (const telvo::FieldError &) {
      EXPECT_EQ(refused, test.number);
    }
    try {
      EXPECT_EQ(test.flag == 1, telvo::OptionalBool(object, test.key, false));
      // Needed because test.flag == 1 is false for -1 too: a reader that returned false instead of
      // refusing would pass the line above.
      EXPECT_NE(-1, test.flag);
    } catch (const telvo::FieldError &) {
      EXPECT_EQ(-1, test.flag);
    }
  }
  // The same empty text that RequireName refused above is accepted here, while a NUL is still
  // refused.
  EXPECT_EQ("", telvo::RequireNameOrEmpty(object, "empty"));
  EXPECT_THROW(telvo::RequireNameOrEmpty(object, "nul"), telvo::FieldError);
}

} // namespace
