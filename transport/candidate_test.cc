/*
 * Checks that candidates survive copying, assignment and self-assignment with every field intact,
 * and that relay kinds match by exact text. MakeFull and ExpectSame must both grow with any new
 * field, or a copy that loses it would pass.
 */
#include "transport/candidate.h"

#include <gtest/gtest.h>

namespace cricket {
namespace {

// Each field differs from its default, so a field left out of a copy shows up as a mismatch.
Candidate MakeFull() {
  return Candidate("audio_rtp", "udp", talk_base::SocketAddress(0x0A000001, 5000), 0.9f,
                   "abcdefghijklmnop", "secret", "stun", "0", 2, 7);
}

void ExpectSame(const Candidate &a, const Candidate &b) {
  EXPECT_EQ(a.name(), b.name());
  EXPECT_EQ(a.protocol(), b.protocol());
  EXPECT_EQ(a.address(), b.address());
  EXPECT_EQ(a.preference(), b.preference());
  EXPECT_EQ(a.username(), b.username());
  EXPECT_EQ(a.password(), b.password());
  EXPECT_EQ(a.type(), b.type());
  EXPECT_EQ(a.network_name(), b.network_name());
  EXPECT_EQ(a.network_kind(), b.network_kind());
  EXPECT_EQ(a.generation(), b.generation());
}

TEST(CandidateTest, DefaultCopiedAndAssignedStaysEmpty) {
  Candidate original;
  Candidate copy(original);
  Candidate assigned = MakeFull();
  // Assigns an empty value over a full one, which shows that old contents are overwritten and not
  // merged.
  assigned = original;
  for (const Candidate *c : {&original, &copy, &assigned}) {
    EXPECT_EQ(c->generation(), 0u);
    EXPECT_EQ(c->preference(), 0.0f);
    EXPECT_TRUE(c->address().IsNil());
    EXPECT_TRUE(c->name().empty() && c->type().empty() && c->network_name().empty());
    EXPECT_EQ(c->network_kind(), 0);
  }
}

TEST(CandidateTest, CopiesAndSelfAssignmentKeepEveryField) {
  const Candidate full = MakeFull();
  Candidate copy(full);
  ExpectSame(copy, full);
  Candidate assigned;
  assigned = full;
  ExpectSame(assigned, full);
  // Going through a reference makes both sides the same object, which takes the branch that skips
  // the strings.
  Candidate &alias = assigned;
  assigned = alias;
  ExpectSame(assigned, full);
}

TEST(CandidateTest, OnlyTheThreeRelayKindsAreRelayOnly) {
  struct Case {
    const char *type;
    // "relayx" guards against prefix matching, and the empty string against a match by default.
    bool relay_only;
  } cases[] = {{"relay", true},  {"relaypeer", true}, {"relaypstn", true}, {"relayx", false},
               {"local", false}, {"stun", false},     {"turn", false},     {"", false}};
  for (const Case &c : cases)
    EXPECT_EQ(IsRelayOnlyCandidateType(c.type), c.relay_only) << c.type;
}

} // namespace
} // namespace cricket
