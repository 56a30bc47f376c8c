/*
 * Pins the rank table and the choice between peers, each as a table of cases whose failure output
 * names the state or case.
 */
#include "libvoip/voip2/sound_priority.h"

#include "gtest/gtest.h"

namespace voip2 {
namespace {

TEST(SoundPriorityTest, RankOfEachState) {
  // Indexed by state: ranks[4] is 0, the strongest, and ranks[13] is 6, the weakest.
  const int ranks[] = {5, 4, 3, 2, 0, 1, 1, 1, 5, 5, 5, 5, 5, 6};
  for (int state = 0; state <= SoundPriority::kNoState; ++state)
    EXPECT_EQ(ranks[state], SoundPriority::Rank(state)) << "state " << state;
  EXPECT_EQ(5, SoundPriority::Rank(99));
}

TEST(SoundPriorityTest, WhichStateSounds) {
  // In "one higher rank among several", state 2 has rank 3; "b" with rank 4 does not matter, but
  // "c" with rank 2 is enough to silence "me".
  const struct Case {
    const char *name;
    std::map<std::string, int> states; // every peer's state, "me" included
    int state;                         // the state "me" takes
    bool sounds;
  } cases[] = {
      {"alone", {{"me", 1}}, 1, true},
      {"no other peer, no state", {}, SoundPriority::kNoState, true},
      {"over a lower rank", {{"me", 4}, {"b", 1}}, 4, true},
      {"under a higher rank", {{"me", 1}, {"b", 4}}, 1, false},
      {"equal ranks: the newer sounds", {{"me", 5}, {"b", 7}}, 5, true},
      {"the peer's own old state does not count", {{"me", 4}}, 1, true},
      {"one higher rank among several", {{"me", 2}, {"b", 1}, {"c", 3}}, 2, false},
      {"an unknown state under a known one", {{"me", 9}, {"b", 1}}, 9, false},
      {"a peer without a sound never holds one back", {{"me", 9}, {"b", 13}}, 9, true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.sounds, SoundPriority::Sounds(c.states, "me", c.state)) << c.name;
}

} // namespace
} // namespace voip2
