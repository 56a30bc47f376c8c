/*
 * Turns state numbers, whose order says nothing about importance, into ranks, and scans the other
 * peers for a strictly lower one.
 */
#include "libvoip/voip2/sound_priority.h"

namespace voip2 {

int SoundPriority::Rank(int state) {
  switch (state) {
  case 4:
    return 0;
  case 5:
  case 6:
  case 7:
    return 1;
  case 3:
    return 2;
  case 2:
    return 3;
  case 1:
    return 4;
  case kNoState:
    return 6;
  default:
    return 5;
  }
}

bool SoundPriority::Sounds(const std::map<std::string, int> &states, const std::string &peer_id,
                           int state) {
  const int rank = Rank(state);
  for (const auto &[peer, other] : states) {
    // The peer's own entry is skipped, whether it holds the old state or the new.
    if (peer != peer_id && Rank(other) < rank)
      return false;
  }
  return true;
}

} // namespace voip2
