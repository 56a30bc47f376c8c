/*
 * Declines a name by splitting it at hyphens and walking each part backwards through the suffix
 * trie of a language. DeclineName looks up the built-in table and hands over to DeclineNameWith,
 * which checks the arguments and runs DeclinePart on the parts in turn, all appending to one
 * output string. FindBestNode picks the trie node, and the node's rule gives the number of bytes
 * to cut and the ending to add. Arguments that cannot be used give back a copy of the name with
 * declined left false.
 */
#include "namecase/namecase.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "namecase/letter_case.h"

namespace namecase {
namespace {

constexpr const char *kCaseNames[] = {"Gen", "Dat", "Acc", "Ins", "Abl"};
// Up to this many edges are scanned in order; a node with more gets a binary search.
constexpr int kLinearSearchEdges = 4;

std::unique_ptr<char[]> CopyText(const char *text, size_t length) {
  std::unique_ptr<char[]> copy(new char[length + 1]);
  if (length > 0)
    std::memcpy(copy.get(), text, length);
  copy[length] = '\0';
  return copy;
}

int CaseIndex(const char *case_name) {
  for (int i = 0; i < static_cast<int>(std::size(kCaseNames)); ++i) {
    if (std::strcmp(case_name, kCaseNames[i]) == 0)
      return i;
  }
  return -1;
}

int32_t FindChild(const NamecaseLanguage &table, const NamecaseNode &node, int32_t code) {
  const NamecaseEdge *first = table.edges + node.first_edge;
  const NamecaseEdge *last = table.edges + node.end_edge;
  if (node.end_edge - node.first_edge <= kLinearSearchEdges) {
    for (const NamecaseEdge *edge = first; edge != last; ++edge) {
      if (edge->code == code)
        return edge->child;
    }
    return -1;
  }
  // The binary search relies on the node's edges being sorted by code.
  const NamecaseEdge *found = std::lower_bound(
      first, last, code, [](const NamecaseEdge &edge, int32_t value) { return edge.code < value; });
  return found != last && found->code == code ? found->child : -1;
}

// The deepest node on the part's backward path whose rule may apply, or -1.
int32_t FindBestNode(const NamecaseLanguage &table, int32_t root, const unsigned char *part,
                     size_t length, bool before_hyphen) {
  int32_t best = -1;
  int32_t node = root;
  size_t unread = length; // bytes of the part not yet read, from its start
  bool start_read = false;
  for (;;) {
    const NamecaseNode &current = table.nodes[node];
    // A deeper match replaces a shallower one. A node meant for parts before a hyphen is passed
    // over elsewhere, so the shallower match stays, but the walk still goes on through it.
    if (current.cut >= 0 && (current.only_before_hyphen == 0 || before_hyphen))
      best = node;
    // After the code 0 step the node reached is weighed once, and then nothing is left to read.
    // That is how a rule for a whole part gets its turn.
    if (start_read)
      break;
    int32_t code = 0;
    if (unread > 0)
      code = part[--unread];
    else
      start_read = true;
    node = FindChild(table, current, code);
    if (node < 0)
      break;
  }
  return best;
}

// True when the part has at least two letters and all of them are capitals: its ending is then
// written in capitals too.
bool IsAllCapitals(const unsigned char *part, size_t length) {
  int capitals = 0;
  for (size_t i = 0; i < length; ++i) {
    if (IsLowerCp1251(part[i]))
      return false;
    if (IsUpperCp1251(part[i]))
      ++capitals;
  }
  // A single capital does not count, since an initial looks the same in both styles.
  return capitals >= 2;
}

void DeclinePart(const NamecaseLanguage &table, int32_t root, const unsigned char *part,
                 size_t length, bool before_hyphen, int case_index, int sex, std::string *out) {
  const auto copy_part = [&] { out->append(reinterpret_cast<const char *>(part), length); };
  // strchr finds the terminator too: a zero byte is no letter.
  const unsigned char last = length > 0 ? part[length - 1] : 0;
  if (last == 0 || std::strchr(table.letters, last) == nullptr)
    return copy_part();
  const int32_t best = FindBestNode(table, root, part, length, before_hyphen);
  if (best < 0)
    return copy_part();
  const NamecaseNode &node = table.nodes[best];
  // The choice of node is final: when it has no rule for this sex the part is copied as it is,
  // with no return to a shallower node.
  const int32_t rule = sex == 1 ? node.second_rule : node.first_rule;
  if (rule < 0 || rule >= table.rule_count)
    return copy_part();
  // With five cases, case 3 of rule 2 is at 3 + 2 * 5 = 13.
  const char *ending = table.endings[case_index + rule * table.case_count];
  if (ending == nullptr)
    return copy_part();
  // A rule that would cut the whole part (a lone letter such as an initial) leaves nothing of
  // the name to decline: the part stays as it is.
  if (length <= static_cast<size_t>(node.cut))
    return copy_part();
  // The subtraction cannot wrap: the cut is shorter than the part by the check above, and
  // FindBestNode returns no node with a negative cut.
  out->append(reinterpret_cast<const char *>(part), length - node.cut);
  const bool capitals = IsAllCapitals(part, length);
  for (const char *p = ending; *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    out->push_back(static_cast<char>(capitals ? ToUpperCp1251(byte) : byte));
  }
}

} // namespace

std::unique_ptr<char[]> DeclineNameWith(const NamecaseLanguage *table, const char *name,
                                        size_t length, const char *case_name, int sex,
                                        const char *kind, bool *declined) {
  *declined = false;
  if (length > kMaxNameBytes || table == nullptr)
    return CopyText(name, length);
  int32_t root = -1;
  if (std::strcmp(kind, "names") == 0)
    root = table->names_root;
  else if (std::strcmp(kind, "surnames") == 0)
    root = table->surnames_root;
  const int case_index = CaseIndex(case_name);
  // Both indexes are checked against the table, which may have fewer cases than kCaseNames.
  if (root < 0 || root >= table->node_count || case_index < 0 || case_index >= table->case_count)
    return CopyText(name, length);

  std::string out;
  out.reserve(length + 16);
  const auto *bytes = reinterpret_cast<const unsigned char *>(name);
  size_t start = 0;
  for (;;) {
    // After a trailing hyphen start equals length, so the search covers zero bytes and the last
    // part is empty. "--" thus gives three empty parts and two hyphens.
    const auto *hyphen =
        static_cast<const unsigned char *>(std::memchr(bytes + start, '-', length - start));
    const size_t end = hyphen != nullptr ? static_cast<size_t>(hyphen - bytes) : length;
    DeclinePart(*table, root, bytes + start, end - start, hyphen != nullptr, case_index, sex, &out);
    if (hyphen == nullptr)
      break;
    out.push_back('-');
    start = end + 1;
  }
  *declined = length > 0;
  return CopyText(out.data(), out.size());
}

std::unique_ptr<char[]> DeclineName(const char *name, size_t length, const char *case_name, int sex,
                                    const char *kind, int language, bool *declined) {
  return DeclineNameWith(BuiltinLanguage(language), name, length, case_name, sex, kind, declined);
}

} // namespace namecase
