// Compiles the readable declension rules of one language into the suffix trie that DeclineName
// walks. Runs at build time (namecase_rulegen) and in tests.
//
// Rule text, UTF-8, one item per line, '#' starts a comment:
//   letters <letters>         the letters a declinable part may end with
//   alias <letter> <other>..  other characters that walk the trie as <letter> (capitals of every
//                             letter are added by themselves)
//   [names] / [surnames]      the kind the following rules belong to
//   <suffix> [before-hyphen] | <male rule> | <female rule>
// A suffix is small letters, "^" in front anchors it at the start of the part, "*" is the root
// (the rule of a part that no longer suffix fits). A rule is "-" (left as it is), "=" (female:
// as the male rule) or a cut length followed by the five endings Gen Dat Acc Ins Abl, "_" for an
// empty ending. Each sex may cut differently: the node keeps the longer cut and the other sex's
// endings get the cut letters back.
#ifndef NAMECASE_RULE_COMPILER_H_
#define NAMECASE_RULE_COMPILER_H_

#include <string>
#include <vector>

#include "namecase/namecase.h"

namespace namecase {

constexpr int kCaseCount = 5;

struct CompiledLanguage {
  std::string letters; // cp1251
  std::vector<NamecaseNode> nodes;
  std::vector<NamecaseEdge> edges;
  std::vector<std::string> endings; // cp1251, [case + rule * kCaseCount]
  int rule_count = 0;
};

// Rule 0 is the first-name root's male rule, rule 1 the surname root's; the rest follow in order
// of first use. Node 0 is the first-name root, node 1 the surname root. Returns false with a
// message naming the line on any error.
bool CompileRules(const std::string &text, CompiledLanguage *out, std::string *error);

// A table over `language` for DeclineNameWith; `ending_pointers` holds its ending pointers and
// must outlive it, like `language`.
NamecaseLanguage TableOf(const CompiledLanguage &language,
                         std::vector<const char *> *ending_pointers);

} // namespace namecase

#endif // NAMECASE_RULE_COMPILER_H_
