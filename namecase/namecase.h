// Declension of first names and surnames into five grammatical cases by a suffix trie per
// language and kind of name. Text is cp1251. Stateless: safe on any thread.
#ifndef NAMECASE_NAMECASE_H_
#define NAMECASE_NAMECASE_H_

#include <cstddef>
#include <cstdint>
#include <memory>

namespace namecase {

// One trie node: the rule it carries for each sex and where its child edges are.
struct NamecaseNode {
  int16_t cut;                // bytes cut off the part before the ending; negative: no rule
  int16_t only_before_hyphen; // nonzero: applies only to a part that a '-' follows
  int32_t first_rule;         // rule for sex other than 1; -1 for none
  int32_t second_rule;        // rule for sex 1; -1 for none
  int32_t first_edge;         // this node's edges are [first_edge, end_edge)
  int32_t end_edge;
};

// Child edge: the character read going backwards from the end of a part (0 for the start of the
// part) and the node it leads to. A node's edges are sorted by `code`.
struct NamecaseEdge {
  int32_t code;
  int32_t child;
};

struct NamecaseLanguage {
  const char *letters; // cp1251 letters a declinable part may end with, zero-terminated
  int32_t names_root;  // negative: kind not supported
  int32_t surnames_root;
  int32_t case_count;
  const NamecaseEdge *edges;
  const char *const *endings; // endings[case + rule * case_count]; null: missing
  const NamecaseNode *nodes;
  int32_t edge_count;
  int32_t rule_count;
  int32_t node_count;
};

constexpr size_t kMaxNameBytes = 1024;
constexpr int kLanguageCount = 2;

// The built-in table of a language (0 Russian, 1 Ukrainian), or null.
const NamecaseLanguage *BuiltinLanguage(int language);

// Declines `name` (cp1251, `length` bytes) into `case_name` ("Gen", "Dat", "Acc", "Ins", "Abl")
// for `kind` "names" or "surnames"; sex 1 is female, any other value male. Each '-'-separated
// part is declined on its own. Returns a zero-terminated copy, declined or not; `declined` is set
// when the declension ran over a non-empty name.
std::unique_ptr<char[]> DeclineName(const char *name, size_t length, const char *case_name, int sex,
                                    const char *kind, int language, bool *declined);

// The same over an explicit table (null: unsupported language), for tests of other tables.
std::unique_ptr<char[]> DeclineNameWith(const NamecaseLanguage *table, const char *name,
                                        size_t length, const char *case_name, int sex,
                                        const char *kind, bool *declined);

} // namespace namecase

#endif // NAMECASE_NAMECASE_H_
