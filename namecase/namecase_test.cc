/*
 * Checks the declension against a data file of names, against fixed endings and against the
 * structure of the built-in tables, then on unusable input, the length limit and the values of
 * sex. ToCp1251 and Decline convert at the edges, so that expected texts can be written in UTF-8
 * while the code under test sees cp1251.
 */
#include "namecase/namecase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "namecase/cp1251.h"

namespace namecase {
namespace {

// The order is that of the forms in the data file and of the endings within a rule, so an index
// into this array serves for both.
constexpr const char *kCases[] = {"Gen", "Dat", "Acc", "Ins", "Abl"};

std::string ToCp1251(const std::string &utf8) {
  // A Cyrillic letter takes two bytes in UTF-8 and one in cp1251, so the buffer is larger than the
  // text needs.
  std::string out(utf8.size() + 1, '\0');
  EXPECT_EQ(Utf8ToCp1251(utf8.data(), out.data(), utf8.size()), 1) << utf8;
  // Going through c_str drops the unused zeros at the end of the buffer, which would otherwise
  // count towards the name's length.
  return out.c_str();
}

struct Result {
  std::string text; // UTF-8
  bool declined = false;
};

Result Decline(const std::string &cp1251, const char *case_name, int sex, const char *kind,
               int language) {
  Result result;
  const auto text =
      DeclineName(cp1251.data(), cp1251.size(), case_name, sex, kind, language, &result.declined);
  result.text = Cp1251ToUtf8(text.get());
  return result;
}

// The shared table of the addon's tests: language, kind, sex (m/f), name and its five forms.
TEST(NamecaseTest, DeclinesTheTableOfNames) {
  std::ifstream file(NAMECASE_TEST_DATA);
  ASSERT_TRUE(file) << NAMECASE_TEST_DATA;
  int rows = 0;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream fields(line);
    int language = 0;
    std::string kind, sex, name;
    std::vector<std::string> forms(5);
    fields >> language >> kind >> sex >> name;
    for (std::string &form : forms)
      fields >> form;
    // A failed read makes the later ones fail too, so a last form that is not empty shows that the
    // whole row was read.
    ASSERT_FALSE(forms[4].empty()) << line;
    for (int c = 0; c < 5; ++c) {
      const Result result =
          Decline(ToCp1251(name), kCases[c], sex == "f" ? 1 : 0, kind.c_str(), language);
      EXPECT_EQ(result.text, forms[c]) << line << " / " << kCases[c];
      EXPECT_TRUE(result.declined) << line;
    }
    ++rows;
  }
  // Guards against a data file that opens but holds few or no rows, with which the loop would pass
  // without testing much.
  EXPECT_GT(rows, 50);
}

// Rows that texts stored by earlier versions rely on, bytes included.
TEST(NamecaseTest, KeepsTheKnownRules) {
  struct Case {
    int language;
    int rule;
    std::vector<std::string> endings; // UTF-8; an ASCII i is the Latin i
  };
  const Case cases[] = {
      {0, 0, {"а", "у", "а", "ом", "е"}},
      {0, 2, {"я", "ю", "я", "ем", "е"}},
      {1, 0, {"а", "у", "а", "ом", "овi"}},
      {1, 2, {"i", "i", "ю", "ею", "i"}},
  };
  for (const Case &c : cases) {
    const NamecaseLanguage *table = BuiltinLanguage(c.language);
    ASSERT_NE(table, nullptr);
    for (int i = 0; i < 5; ++i) {
      // For language 1, rule 2 and case 3 the index is 3 + 2 * 5 = 13, which must hold "ею".
      const char *ending = table->endings[i + c.rule * table->case_count];
      ASSERT_NE(ending, nullptr);
      EXPECT_EQ(Cp1251ToUtf8(ending), c.endings[i])
          << "language " << c.language << " rule " << c.rule << " case " << i;
    }
  }
}

TEST(NamecaseTest, BuiltinTablesAreWellFormed) {
  for (int language = 0; language < kLanguageCount; ++language) {
    const NamecaseLanguage *table = BuiltinLanguage(language);
    ASSERT_NE(table, nullptr) << language;
    EXPECT_EQ(table->case_count, 5);
    for (int32_t root : {table->names_root, table->surnames_root}) {
      // A cut of 0 makes the root a match for any part, so the walk has a node to fall back on
      // when no suffix fits.
      EXPECT_EQ(table->nodes[root].cut, 0) << language;
      // Without a rule for sex 1 at the root, a female name that matches no suffix stays as it is.
      EXPECT_EQ(table->nodes[root].second_rule, -1) << language;
    }
    for (int32_t n = 0; n < table->node_count; ++n) {
      const NamecaseNode &node = table->nodes[n];
      EXPECT_LE(0, node.first_edge);
      EXPECT_LE(node.first_edge, node.end_edge);
      EXPECT_LE(node.end_edge, table->edge_count);
      // Only the upper bound is checked, because -1 is a valid value that means no rule.
      EXPECT_LT(node.first_rule, table->rule_count);
      EXPECT_LT(node.second_rule, table->rule_count);
      for (int32_t e = node.first_edge; e < node.end_edge; ++e) {
        EXPECT_LT(table->edges[e].child, table->node_count);
        // A child numbered above its parent makes each step of the walk move forward, so the walk
        // must end.
        EXPECT_GT(table->edges[e].child, n) << "the trie has no cycles";
        if (e > node.first_edge) {
          // Strictly rising codes are what the binary search in FindChild needs, and they also
          // rule out two edges for one character.
          EXPECT_LT(table->edges[e - 1].code, table->edges[e].code) << "node " << n;
        }
      }
    }
    for (int32_t i = 0; i < table->rule_count * table->case_count; ++i)
      EXPECT_NE(table->endings[i], nullptr) << language << " ending " << i;
  }
  EXPECT_EQ(BuiltinLanguage(2), nullptr);
  EXPECT_EQ(BuiltinLanguage(-1), nullptr);
}

TEST(NamecaseTest, LeavesUnusableInputUnchanged) {
  // Each row is declined with sex 1. A row with declined true and an unchanged text is one where
  // the arguments were usable but no part changed.
  struct Case {
    const char *what;
    std::string name; // cp1251
    const char *case_name;
    const char *kind;
    int language;
    bool declined;
    std::string expected; // UTF-8
  };
  const std::string ivan = ToCp1251("Иван");
  const Case cases[] = {
      {"empty name", "", "Gen", "names", 0, false, ""},
      {"language 2", ivan, "Gen", "names", 2, false, "Иван"},
      {"negative language", ivan, "Gen", "names", -1, false, "Иван"},
      {"unknown case", ivan, "gen", "names", 0, false, "Иван"},
      {"case with a tail", ivan, "Gens", "names", 0, false, "Иван"},
      {"unknown kind", ivan, "Gen", "name", 0, false, "Иван"},
      {"ends in a digit", ToCp1251("Иван2"), "Gen", "names", 0, true, "Иван2"},
      {"Latin letters in language 0", "Ivan", "Gen", "names", 0, true, "Ivan"},
      {"Latin i ending in language 0", ToCp1251("Дмитрi"), "Gen", "names", 0, true, "Дмитрi"},
      {"only hyphens", "--", "Gen", "names", 0, true, "--"},
      {"a lone letter the rule would cut", ToCp1251("А"), "Gen", "names", 0, true, "А"},
      {"a part the rule would cut", ToCp1251("Ая-Зоя"), "Gen", "surnames", 0, true, "Ая-Зои"},
      {"empty part", ToCp1251("Анна--Мария"), "Dat", "names", 0, true, "Анне--Марии"},
  };
  // In "Ая-Зоя" the first part is as short as the cut and is kept, while the second is declined,
  // which shows that parts do not affect each other.
  for (const Case &c : cases) {
    const Result result = Decline(c.name, c.case_name, 1, c.kind, c.language);
    EXPECT_EQ(result.text, c.expected) << c.what;
    EXPECT_EQ(result.declined, c.declined) << c.what;
  }
}

TEST(NamecaseTest, DeclinesUpTo1024Bytes) {
  // A surname of 1023 Cyrillic bytes and "в" is 1024 bytes; one more letter is past the limit.
  const std::string stem(1023, '\xE0'); // а
  const std::string at_limit = stem + "\xE2";
  const Result declined = Decline(at_limit, "Gen", 0, "surnames", 0);
  EXPECT_TRUE(declined.declined);
  // The genitive adds one letter, so the result is 1025 bytes long: the limit applies to the input
  // and not to the output.
  EXPECT_EQ(declined.text, Cp1251ToUtf8((at_limit + "\xE0").c_str()));

  // The extra letter goes in front, so the ending is the same and only the length can make the
  // result differ.
  const std::string past_limit = "\xE0" + at_limit;
  const Result unchanged = Decline(past_limit, "Gen", 0, "surnames", 0);
  EXPECT_FALSE(unchanged.declined);
  EXPECT_EQ(unchanged.text, Cp1251ToUtf8(past_limit.c_str()));

  // 1024 hyphens: 1025 empty parts, the most the output grows by is nothing.
  const std::string hyphens(1024, '-');
  EXPECT_EQ(Decline(hyphens, "Ins", 0, "names", 1).text, hyphens);
}

TEST(NamecaseTest, SexOneIsFemaleAnyOtherMale) {
  const std::string name = ToCp1251("Иванов");
  // Values on both sides of 1 show that sex is compared with 1 and not tested for being nonzero.
  for (int sex : {0, 2, -1, 1000}) {
    EXPECT_EQ(Decline(name, "Ins", sex, "surnames", 0).text, "Ивановым") << sex;
  }
  EXPECT_EQ(Decline(name, "Ins", 1, "surnames", 0).text, "Иванов");
}

} // namespace
} // namespace namecase
