/*
 * Compiles a text of suffix rules into the flat arrays that the declension walks. Compile reads
 * the text line by line, collecting letters, aliases and entries; Build then puts the entries into
 * a trie with one root per kind and numbers the distinct sets of endings, and Emit writes the trie
 * out as sorted edges and nodes. Building waits for the last line, so letters and alias lines may
 * stand anywhere in the text. The first failure stores a message with its line number and ends the
 * compilation. TableOf wraps the result in the form the declension takes.
 */
#include "namecase/rule_compiler.h"

#include <algorithm>
#include <array>
#include <map>
#include <sstream>

#include "namecase/cp1251.h"
#include "namecase/letter_case.h"

namespace namecase {
namespace {

using Endings = std::array<std::string, kCaseCount>;

// A rule that is not present keeps cut 0 and empty endings, and gets the index -1 in the trie.
struct SexRule {
  bool present = false;
  int cut = 0;
  Endings endings;
};

// The values double as the index of the kind's root node and of its root rule, and TableOf passes
// the same 0 and 1 as roots.
enum Kind { kNames = 0, kSurnames = 1 };

struct Entry {
  int line = 0;
  Kind kind = kNames;
  std::string letters; // the suffix's letters, cp1251, without the anchor
  bool anchored = false;
  bool root = false;
  bool before_hyphen = false;
  SexRule male;
  SexRule female;
};

// A cut of -1 marks a node that merely lies on the way to a longer suffix and has no entry of its
// own.
struct BuildNode {
  std::map<int32_t, int32_t> children; // by small-letter code
  int16_t cut = -1;
  bool before_hyphen = false;
  int32_t first_rule = -1;
  int32_t second_rule = -1;
};

// Meant for one text: entries, aliases and rules pile up in the object and are not cleared between
// calls.
class Compiler {
public:
  explicit Compiler(std::string *error) : error_(error) {}

  bool Compile(const std::string &text, CompiledLanguage *out) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    Kind kind = kNames;
    bool in_section = false;
    while (std::getline(lines, line)) {
      ++number;
      line_ = number;
      // Without a '#' the search gives npos and the whole line is kept. Trim also removes a
      // carriage return, so both line ending styles work.
      line = Trim(line.substr(0, line.find('#')));
      if (line.empty())
        continue;
      if (line == "[names]" || line == "[surnames]") {
        kind = line == "[names]" ? kNames : kSurnames;
        in_section = true;
      } else if (line.rfind("letters ", 0) == 0) {
        // The letters are replaced, not added to, so the last such line counts.
        if (!ToCp1251(Trim(line.substr(8)), &out->letters))
          return false;
      } else if (line.rfind("alias ", 0) == 0) {
        if (!ParseAlias(line.substr(6)))
          return false;
      } else if (!in_section) {
        return Fail("a rule outside [names] or [surnames]");
      } else if (!ParseEntry(line, kind)) {
        return false;
      }
    }
    if (out->letters.empty())
      return Fail("no letters line");
    return Build(out);
  }

private:
  static std::string Trim(const std::string &text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
      return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
  }

  static std::vector<std::string> Words(const std::string &text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
      words.push_back(word);
    return words;
  }

  bool Fail(const std::string &message) {
    *error_ = "line " + std::to_string(line_) + ": " + message;
    return false;
  }

  bool ToCp1251(const std::string &utf8, std::string *out) {
    std::string buffer(utf8.size() + 1, '\0');
    if (Utf8ToCp1251(utf8.data(), buffer.data(), utf8.size()) == 0)
      return Fail("text outside cp1251: " + utf8);
    // Cuts the buffer at its first zero: "ова" is six bytes in UTF-8, of which three remain in
    // cp1251.
    buffer.resize(buffer.find('\0'));
    *out = buffer;
    return true;
  }

  bool ParseAlias(const std::string &text) {
    const std::vector<std::string> words = Words(text);
    if (words.size() < 2)
      return Fail("alias needs a letter and at least one other character");
    std::string letter;
    if (!ToCp1251(words[0], &letter) || letter.size() != 1)
      return Fail("alias of more than one letter");
    for (size_t i = 1; i < words.size(); ++i) {
      std::string other;
      if (!ToCp1251(words[i], &other) || other.size() != 1)
        return Fail("alias of more than one letter");
      // The first word is the letter used in suffixes, the others are characters to be read like
      // it. Several lines for one letter add up.
      aliases_[static_cast<unsigned char>(letter[0])].push_back(
          static_cast<unsigned char>(other[0]));
    }
    return true;
  }

  // Reads one sex's field. "-" leaves the rule absent, and "=" copies the male rule, absent or
  // not; it is refused in the male field, where male is null. Otherwise "1 и е ю ей е" means to
  // cut one letter and add the ending of the wanted case.
  bool ParseRule(const std::string &text, SexRule *rule, const SexRule *male) {
    const std::vector<std::string> words = Words(text);
    if (words.size() == 1 && words[0] == "-")
      return true;
    if (words.size() == 1 && words[0] == "=" && male != nullptr) {
      *rule = *male;
      return true;
    }
    if (words.size() != 1 + kCaseCount)
      return Fail("a rule is '-', '=' (female) or a cut and five endings");
    const std::string &cut = words[0];
    // Two digits at most keep std::stoi from throwing and the cut within the 16 bits of a node.
    if (cut.empty() || cut.size() > 2 || cut.find_first_not_of("0123456789") != std::string::npos)
      return Fail("bad cut length: " + cut);
    rule->present = true;
    rule->cut = std::stoi(cut);
    for (int i = 0; i < kCaseCount; ++i) {
      const std::string &word = words[1 + i];
      // Words are split at white space and cannot be empty, so an empty ending needs a sign of its
      // own.
      if (word == "_")
        rule->endings[i].clear();
      else if (!ToCp1251(word, &rule->endings[i]))
        return false;
    }
    return true;
  }

  bool ParseEntry(const std::string &line, Kind kind) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '|');)
      fields.push_back(field);
    // A '|' at the end of the line yields no empty third field, so a missing female rule must be
    // written as "-".
    if (fields.size() != 3)
      return Fail("expected: suffix | male rule | female rule");
    Entry entry;
    entry.line = line_;
    entry.kind = kind;
    std::vector<std::string> head = Words(fields[0]);
    if (head.size() == 2 && head[1] == "before-hyphen")
      entry.before_hyphen = true;
    else if (head.size() != 1)
      return Fail("expected a suffix, optionally followed by before-hyphen");
    std::string suffix = head[0];
    if (suffix == "*") {
      entry.root = true;
    } else {
      // '^' ties the suffix to the start of the part, so that it matches only a part consisting of
      // exactly these letters.
      if (suffix[0] == '^') {
        entry.anchored = true;
        suffix = suffix.substr(1);
      }
      if (suffix.empty())
        return Fail("empty suffix");
      if (!ToCp1251(suffix, &entry.letters))
        return false;
      for (char &letter : entry.letters) {
        const auto byte = static_cast<unsigned char>(letter);
        // The trie is built from small letters, and CodesOf adds the capitals later.
        if (IsUpperCp1251(byte))
          return Fail("a suffix is written in small letters: " + suffix);
      }
    }
    // The male field has to be parsed first, because "=" in the female one copies its result.
    if (!ParseRule(fields[1], &entry.male, nullptr) ||
        !ParseRule(fields[2], &entry.female, &entry.male))
      return false;
    // The root matches parts with any ending, so there is no known letter it could cut.
    if (entry.root && (entry.anchored || entry.before_hyphen || !entry.male.present ||
                       entry.male.cut != 0 || entry.female.present))
      return Fail("the root takes a male rule with cut 0 and no female rule");
    entries_.push_back(entry);
    return true;
  }

  // Gives both sexes the longer cut by putting the cut letters back into the shorter one's
  // endings.
  bool EqualiseCuts(Entry *entry) {
    // A node stores one cut for both sexes, so their rules must agree on it before they are put
    // into the trie.
    const int cut = std::max(entry->male.present ? entry->male.cut : 0,
                             entry->female.present ? entry->female.cut : 0);
    const int letters = static_cast<int>(entry->letters.size());
    for (SexRule *rule : {&entry->male, &entry->female}) {
      if (!rule->present || rule->cut == cut)
        continue;
      // Letters beyond the suffix are unknown and cannot be put back. With an anchor, the first
      // letter may be a capital in the name, and putting it back from the suffix would make it
      // small.
      if (cut > letters || (entry->anchored && cut == letters))
        return Fail("cut longer than the suffix (or taking its capital)");
      // For "ова" with cuts 2 and 1, the shorter rule gets back substr(1, 1), "в": its ending "ой"
      // becomes "вой", and the declined word is the same as before.
      const std::string restored = entry->letters.substr(letters - cut, cut - rule->cut);
      for (std::string &ending : rule->endings)
        ending = restored + ending;
      rule->cut = cut;
    }
    if (entry->male.present)
      entry->male.cut = cut;
    if (entry->female.present)
      entry->female.cut = cut;
    return true;
  }

  int32_t RuleIndex(const SexRule &rule) {
    if (!rule.present)
      return -1;
    // Rules with equal endings share one index, whatever their cuts, since the cut is kept in the
    // node.
    const auto found = rule_index_.find(rule.endings);
    if (found != rule_index_.end())
      return found->second;
    rules_.push_back(rule.endings);
    return rule_index_[rule.endings] = static_cast<int32_t>(rules_.size() - 1);
  }

  bool Build(CompiledLanguage *out) {
    // Nodes 0 and 1 are the roots of names and surnames.
    std::vector<BuildNode> nodes(2);
    // The two roots' rules come first, and stay separate even when their endings are equal.
    for (Kind kind : {kNames, kSurnames}) {
      const auto root = std::find_if(entries_.begin(), entries_.end(),
                                     [kind](const Entry &e) { return e.root && e.kind == kind; });
      if (root == entries_.end()) {
        line_ = 0;
        return Fail(kind == kNames ? "no root rule in [names]" : "no root rule in [surnames]");
      }
      rules_.push_back(root->male.endings);
      nodes[kind].cut = 0;
      nodes[kind].first_rule = kind;
    }
    // When both roots have equal endings the second call changes nothing: later entries with these
    // endings get rule 0, while the surname root keeps rule 1.
    rule_index_.emplace(rules_[0], 0);
    rule_index_.emplace(rules_[1], 1);
    for (Entry &entry : entries_) {
      if (entry.root)
        continue;
      line_ = entry.line;
      const unsigned char last = static_cast<unsigned char>(entry.letters.back());
      // DeclinePart looks at the last letter before it enters the trie, so a suffix ending in an
      // unlisted letter could not match.
      if (out->letters.find(static_cast<char>(last)) == std::string::npos)
        return Fail("suffix ends in a letter missing from the letters line");
      if (!EqualiseCuts(&entry))
        return false;
      int32_t node = entry.kind;
      // The suffix is stored in reverse because names are read from the end: "ова" becomes а, в,
      // о.
      std::vector<int32_t> path(entry.letters.rbegin(), entry.letters.rend());
      // Where char is signed, 0xE0 arrives here as -32; the cast turns it into 224, the value the
      // declension reads from a name.
      for (int32_t &code : path)
        code = static_cast<unsigned char>(code);
      if (entry.anchored)
        path.push_back(0);
      for (int32_t code : path) {
        auto child = nodes[node].children.find(code);
        if (child == nodes[node].children.end()) {
          // The new node's index is the current size, so a child is numbered above its parent.
          child = nodes[node].children.emplace(code, static_cast<int32_t>(nodes.size())).first;
          nodes.emplace_back();
        }
        node = child->second;
      }
      // The reference is taken after the loop, since adding nodes may move the vector's contents.
      BuildNode &target = nodes[node];
      // The before-hyphen mark is not part of the path, so a suffix cannot have both a plain entry
      // and a marked one in the same kind.
      if (target.cut >= 0)
        return Fail("the same suffix twice in one kind");
      // An entry with "-" for both sexes still gets cut 0. It then wins as the deepest match and,
      // having no rules, keeps such names from being declined by a shorter suffix.
      target.cut = static_cast<int16_t>(entry.male.present || entry.female.present
                                            ? std::max(entry.male.cut, entry.female.cut)
                                            : 0);
      target.before_hyphen = entry.before_hyphen;
      target.first_rule = RuleIndex(entry.male);
      target.second_rule = RuleIndex(entry.female);
    }
    return Emit(nodes, out);
  }

  std::vector<int32_t> CodesOf(int32_t code) const {
    std::vector<int32_t> codes{code};
    // Code 0 stands for the start of the part and has no capital or alias.
    if (code == 0)
      return codes;
    const auto add = [&codes](unsigned char byte) {
      codes.push_back(byte);
      codes.push_back(ToUpperCp1251(byte));
    };
    add(static_cast<unsigned char>(code));
    const auto extra = aliases_.find(code);
    if (extra != aliases_.end()) {
      for (unsigned char other : extra->second)
        add(other);
    }
    // The code itself is added twice above, and an alias may repeat it or have no capital, so
    // duplicates are removed. For а without aliases 0xC0 and 0xE0 remain.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
  }

  bool Emit(const std::vector<BuildNode> &nodes, CompiledLanguage *out) {
    line_ = 0;
    for (const BuildNode &node : nodes) {
      std::vector<NamecaseEdge> edges;
      for (const auto &[code, child] : node.children) {
        // The capital and the aliases get edges of their own to the same child, so the declension
        // needs no case conversion to find a suffix.
        for (int32_t alias : CodesOf(code))
          edges.push_back({alias, child});
      }
      std::sort(edges.begin(), edges.end(),
                [](const NamecaseEdge &a, const NamecaseEdge &b) { return a.code < b.code; });
      // Two equal codes would lead to different children, for example when а has the alias о and
      // the node has a child for о as well.
      for (size_t i = 1; i < edges.size(); ++i) {
        if (edges[i].code == edges[i - 1].code)
          return Fail("an alias collides with a letter of its own");
      }
      // All nodes share one edge array, and a node's range runs from the size before its edges are
      // added to the size after. Nodes keep their order, so the child indexes stay valid.
      const auto first = static_cast<int32_t>(out->edges.size());
      out->edges.insert(out->edges.end(), edges.begin(), edges.end());
      out->nodes.push_back({node.cut, static_cast<int16_t>(node.before_hyphen ? 1 : 0),
                            node.first_rule, node.second_rule, first,
                            static_cast<int32_t>(out->edges.size())});
    }
    out->rule_count = static_cast<int>(rules_.size());
    // Endings are laid out rule after rule, which is what the lookup by case + rule * case_count
    // expects.
    for (const Endings &rule : rules_)
      out->endings.insert(out->endings.end(), rule.begin(), rule.end());
    return true;
  }

  std::string *error_;
  int line_ = 0;
  std::vector<Entry> entries_;
  // Keyed by the letter's cp1251 code, as the children of a BuildNode are.
  std::map<int32_t, std::vector<unsigned char>> aliases_;
  std::vector<Endings> rules_;
  std::map<Endings, int32_t> rule_index_;
};

} // namespace

bool CompileRules(const std::string &text, CompiledLanguage *out, std::string *error) {
  *out = CompiledLanguage();
  // On failure out may be left partly filled, so its contents count only when the result is true.
  return Compiler(error).Compile(text, out);
}

// The table owns nothing: it points into language and ending_pointers, and both must outlive it
// and stay unchanged while it is in use.
NamecaseLanguage TableOf(const CompiledLanguage &language,
                         std::vector<const char *> *ending_pointers) {
  ending_pointers->clear();
  for (const std::string &ending : language.endings)
    ending_pointers->push_back(ending.c_str());
  return {language.letters.c_str(),
          0,
          1,
          kCaseCount,
          language.edges.data(),
          ending_pointers->data(),
          language.nodes.data(),
          static_cast<int32_t>(language.edges.size()),
          language.rule_count,
          static_cast<int32_t>(language.nodes.size())};
}

} // namespace namecase
