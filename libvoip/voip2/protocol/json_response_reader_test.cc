/*
 * Checks which documents Parse accepts, how it fails on extreme nesting, and how slash-separated
 * paths are looked up and converted to numbers, flags, text and lists. The tests share only a
 * small helper that hands a string over as a pointer range.
 */
#include "libvoip/voip2/protocol/json_response_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace im {
namespace {

bool Parse(JsonResponseReader *reader, const std::string &text) {
  return reader->Parse(text.data(), text.data() + text.size());
}

// Success needs content as well as valid syntax: {}, [] and null are valid JSON but count as
// failure, while a leading comment is accepted.
TEST(JsonResponseReaderTest, ParseRefusesEmptyAndBrokenDocuments) {
  struct Case {
    const char *text;
    bool ok;
  } cases[] = {{"{\"a\":1}", true}, {"[1]", true},     {"// note\n{\"a\":1}", true},
               {"{}", false},       {"[]", false},     {"null", false},
               {"", false},         {"{\"a\":", false}};
  for (const Case &c : cases) {
    JsonResponseReader reader;
    EXPECT_EQ(Parse(&reader, c.text), c.ok) << c.text;
  }
}

TEST(JsonResponseReaderTest, DeepNestingFailsWithoutThrowing) {
  JsonResponseReader reader;
  // jsoncpp throws once nesting passes its depth limit, which 100000 open brackets do; the caller
  // must see plain false instead.
  EXPECT_FALSE(Parse(&reader, std::string(100000, '[')));
  EXPECT_EQ(reader.Size(), 0u);
}

TEST(JsonResponseReaderTest, PathsAndConversions) {
  JsonResponseReader reader;
  ASSERT_TRUE(Parse(&reader, R"({"a":{"b":{"s":"42","x":"42x","r":7.0,"n":-1,"t":"true",
      "T":"TRUE","z":0,"sp":" 4","plus":"+5","nul":"4\u00002","list":["p","q"],"mixed":["p",1],"d":1.5,"u":true}}})"));
  int64_t number = 0;
  EXPECT_TRUE(reader.GetInt("a//b/s", &number));
  EXPECT_EQ(number, 42);
  EXPECT_FALSE(reader.GetInt("a/b/x", &number));
  EXPECT_TRUE(reader.GetInt("a/b/r", &number));
  EXPECT_EQ(number, 7);
  EXPECT_FALSE(reader.GetInt("a/b/n", &number));
  EXPECT_FALSE(reader.GetInt("a/b/sp", &number));
  // The JSON escape puts a zero byte between 4 and 2, so a conversion that stopped there would
  // yield 4.
  EXPECT_FALSE(reader.GetInt("a/b/nul", &number));
  EXPECT_TRUE(reader.GetInt("a/b/plus", &number));
  EXPECT_EQ(number, 5);
  bool flag = false;
  EXPECT_TRUE(reader.GetBool("a/b/t", &flag));
  EXPECT_TRUE(flag);
  EXPECT_FALSE(reader.GetBool("a/b/T", &flag));
  EXPECT_TRUE(reader.GetBool("a/b/z", &flag));
  EXPECT_FALSE(flag);
  std::string text;
  EXPECT_TRUE(reader.GetString("a/b/d", &text));
  EXPECT_EQ(text, "1.5");
  EXPECT_TRUE(reader.GetString("a/b/u", &text));
  EXPECT_EQ(text, "true");
  EXPECT_FALSE(reader.GetString("a/b", &text));
  std::vector<std::string> list;
  EXPECT_TRUE(reader.GetStringList("a/b/list", &list));
  EXPECT_EQ(list, (std::vector<std::string>{"p", "q"}));
  EXPECT_FALSE(reader.GetStringList("a/b/mixed", &list));
  // The entry before the number 1 stays in the output after the failure.
  EXPECT_EQ(list, std::vector<std::string>{"p"});
  EXPECT_FALSE(reader.GetInt("a/b/s/deeper", &number));
  EXPECT_EQ(reader.Find(""), reader.Find("."));
  EXPECT_EQ(reader.Find("."), &reader.root());
}

} // namespace
} // namespace im
