#include "namecase/rule_compiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "namecase/cp1251.h"

namespace namecase {
namespace {

std::string ToCp1251(const std::string &utf8) {
  std::string out(utf8.size() + 1, '\0');
  EXPECT_EQ(Utf8ToCp1251(utf8.data(), out.data(), utf8.size()), 1) << utf8;
  return out.c_str();
}

// A small language: enough letters at the first-name root for a binary search of its edges,
// a single one under the surname root for a linear scan.
const char kRules[] = R"(
letters абвгдежзийклмнопрстуфхцчшщъыьэюяАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЁё
alias е ё
[names]
*                  | 0 а у а ом е  | -
й                  | 1 я ю я ем е  | -
а                  | 1 ы е у ой е  | =
я                  | 1 и е ю ей е  | =
о                  | -             | -
у                  | -             | -
ь                  | 1 я ю я ем е  | -
ль                 | 1 я ю я ем е  | 2 ли ли ль лью ли
^лев               | 2 ьва ьву ьва ьвом ьве | -
^жан before-hyphen | -             | -
[surnames]
*                  | 0 а у а ом е  | -
ов                 | 0 а у а ым е  | -
ев                 | 0 а у а ым е  | -
)";

class RuleCompilerTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(CompileRules(kRules, &compiled_, &error)) << error;
    table_ = TableOf(compiled_, &endings_);
  }

  std::string Decline(const std::string &name, const char *case_name, int sex, const char *kind) {
    const std::string cp1251 = ToCp1251(name);
    bool declined = false;
    const auto result =
        DeclineNameWith(&table_, cp1251.data(), cp1251.size(), case_name, sex, kind, &declined);
    return Cp1251ToUtf8(result.get());
  }

  CompiledLanguage compiled_;
  std::vector<const char *> endings_;
  NamecaseLanguage table_{};
};

TEST_F(RuleCompilerTest, RootsAndTheirRulesComeFirst) {
  ASSERT_GE(compiled_.nodes.size(), 2u);
  for (int root : {0, 1}) {
    EXPECT_EQ(compiled_.nodes[root].cut, 0) << root;
    EXPECT_EQ(compiled_.nodes[root].first_rule, root) << root;
    EXPECT_EQ(compiled_.nodes[root].second_rule, -1) << root;
  }
  EXPECT_EQ(compiled_.endings[0 * kCaseCount + 3], ToCp1251("ом"));
  EXPECT_EQ(compiled_.endings[2 * kCaseCount + 3], ToCp1251("ем")) << "й is the first rule used";
  EXPECT_EQ(compiled_.endings.size(), static_cast<size_t>(compiled_.rule_count * kCaseCount));
  // Every node's edges are sorted and lead to existing nodes.
  for (const NamecaseNode &node : compiled_.nodes) {
    for (int32_t e = node.first_edge; e < node.end_edge; ++e) {
      EXPECT_LT(compiled_.edges[e].child, static_cast<int32_t>(compiled_.nodes.size()));
      if (e > node.first_edge) {
        EXPECT_LT(compiled_.edges[e - 1].code, compiled_.edges[e].code);
      }
    }
  }
  EXPECT_GT(compiled_.nodes[0].end_edge - compiled_.nodes[0].first_edge, 4);
  EXPECT_LE(compiled_.nodes[1].end_edge - compiled_.nodes[1].first_edge, 4);
}

TEST_F(RuleCompilerTest, DeclinesByTheLongestSuffix) {
  struct Case {
    const char *name;
    const char *case_name;
    int sex;
    const char *kind;
    const char *expected;
  };
  const Case cases[] = {
      {"Иван", "Ins", 0, "names", "Иваном"},
      {"Иван", "Ins", 1, "names", "Иван"}, // the root has no rule for women
      {"Сергей", "Gen", 0, "names", "Сергея"},
      {"Анна", "Acc", 1, "names", "Анну"},
      {"Никита", "Ins", 0, "names", "Никитой"},   // "=": the female column repeats the male
      {"Бруно", "Dat", 0, "names", "Бруно"},      // a rule that leaves the name as it is
      {"Лев", "Gen", 0, "names", "Льва"},         // anchored at the start of the part
      {"Алев", "Gen", 0, "names", "Алева"},       // ... so a longer name misses it
      {"Даниэль", "Ins", 0, "names", "Даниэлем"}, // the longer cut of the other column
      {"Адель", "Ins", 1, "names", "Аделью"},     // is put back into this one's endings
      {"Игорь", "Ins", 0, "names", "Игорем"},
      {"ИВАН", "Dat", 0, "names", "ИВАНУ"}, // capitals walk the trie and get capitals
      {"Анна-Вера", "Dat", 1, "names", "Анне-Вере"},
      {"Жан-Поль", "Gen", 0, "names", "Жан-Поля"}, // only before a hyphen
      {"Жан", "Gen", 0, "names", "Жана"},
      {"-", "Gen", 0, "names", "-"},
      {"Иванов", "Ins", 0, "surnames", "Ивановым"},
      {"Королёв", "Ins", 0, "surnames", "Королёвым"}, // the alias walks as its letter
      {"Шевчук", "Ins", 0, "surnames", "Шевчуком"},
      {"Петров2", "Gen", 0, "surnames", "Петров2"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Decline(c.name, c.case_name, c.sex, c.kind), c.expected)
        << c.name << " " << c.case_name << " sex " << c.sex;
  }
}

TEST(RuleCompilerErrorTest, NamesTheLineOfEachError) {
  struct Case {
    const char *what;
    const char *text;
    const char *error;
  };
  const Case cases[] = {
      {"rule outside a section", "letters а\nа | - | -\n", "line 2: a rule outside"},
      {"no letters", "[names]\n* | 0 а у а ом е | -\n", "no letters line"},
      {"bad cut", "letters а\n[names]\nа | x ы е у ой е | -\n", "line 3: bad cut length"},
      {"four endings", "letters а\n[names]\nа | 1 ы е у ой | -\n", "line 3: a rule is"},
      {"missing column", "letters а\n[names]\nа | 1 ы е у ой е\n", "line 3: expected"},
      {"capital in a suffix", "letters аА\n[names]\nА | - | -\n", "line 3: a suffix is written"},
      {"outside cp1251", "letters а\n[names]\n中 | - | -\n", "line 3: text outside cp1251"},
      {"root with a female rule", "letters а\n[names]\n* | 0 а у а ом е | =\n",
       "line 3: the root takes"},
      {"no surname root", "letters а\n[names]\n* | 0 а у а ом е | -\n",
       "no root rule in [surnames]"},
      {"letter missing",
       "letters а\n[names]\n* | 0 а у а ом е | -\nя | - | -\n[surnames]\n"
       "* | 0 а у а ом е | -\n",
       "line 4: suffix ends in a letter missing"},
      {"suffix twice",
       "letters а\n[names]\n* | 0 а у а ом е | -\nа | - | -\nа | - | -\n"
       "[surnames]\n* | 0 а у а ом е | -\n",
       "line 5: the same suffix twice"},
      {"cut longer than the suffix",
       "letters а\n[names]\n* | 0 а у а ом е | -\n"
       "а | 0 а у а ом е | 2 а у а ом е\n[surnames]\n"
       "* | 0 а у а ом е | -\n",
       "line 4: cut longer"},
  };
  for (const Case &c : cases) {
    CompiledLanguage compiled;
    std::string error;
    EXPECT_FALSE(CompileRules(c.text, &compiled, &error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
}

} // namespace
} // namespace namecase
