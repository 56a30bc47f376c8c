#include "base/string_utils.h"

#include <gtest/gtest.h>

namespace talk_base {
namespace {

TEST(StringUtilsTest, WildcardMatch) {
  struct Case {
    const char *target;
    const char *pattern;
    bool matches;
  };
  const Case cases[] = {
      {"abc.DEF", "*.def", true},
      {"abc", "a*d", false},
      {"", "", true},
      {"a", "", false},
      {"", "*", true},
      {"", "*a", false},
      {"abc", "*", true},
      {"abc", "ABC", true},
      {"abc", "ab", false},
      {"ab", "abc", false},
      {"abc", "a*c", true},
      {"ac", "a*c", true},
      {"abcbc", "a*bc", true},
      {"abcbd", "a*bc", false},
      {"*.example.com", "*.example.com", true},
      {"mail.example.com", "*.EXAMPLE.com", true},
      {"example.com", "*.example.com", false},
      {"localhost", "local*", true},
      {"aXbXc", "a*b*c", true},
      {"abab", "a**b", true},
      {"\xC3\xA9t\xC3\xA9", "*t*", true},
      // Backtracking over many stars stays linear per star.
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
       "*a*a*a*a*a*a*a*a*a*a*a*a*b", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(string_match(c.target, c.pattern), c.matches)
        << "target \"" << c.target << "\", pattern \"" << c.pattern << "\"";
  }
}

TEST(StringUtilsTest, Trim) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\r\n \n", ""},
      {"a", "a"},
      {"  a b  ", "a b"},
      {"\r\nkey: value\r\n", "key: value"},
      {"\va\v", "\va\v"}, // only blanks, tabs, carriage returns and line feeds go
  };
  for (const Case &c : cases) {
    EXPECT_EQ(string_trim(c.text), c.trimmed) << "\"" << c.text << "\"";
  }
}

TEST(StringUtilsTest, Join) {
  struct Case {
    std::vector<std::string> items;
    std::string joined;
  };
  const Case cases[] = {
      {{}, ""},
      {{"one"}, "one"},
      {{"one", "two", "three"}, "one,two,three"},
      {{"", ""}, ","},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(JoinStrings(c.items, ','), c.joined) << c.joined;
  }
}

} // namespace
} // namespace talk_base
