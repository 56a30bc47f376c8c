// Which peer's sound is heard when several calls want one: each sound state has a rank (lower
// sounds first), and a peer's new state sounds unless another peer holds a state of lower rank;
// on equal ranks the newer state sounds. Pure logic, any thread.
#ifndef LIBVOIP_VOIP2_SOUND_PRIORITY_H_
#define LIBVOIP_VOIP2_SOUND_PRIORITY_H_

#include <map>
#include <string>

namespace voip2 {

class SoundPriority {
public:
  // The state of a peer without a sound.
  static constexpr int kNoState = 13;

  // 0 for state 4, 1 for 5 to 7, 2 for 3, 3 for 2, 4 for 1, 6 for no state, 5 for the rest.
  static int Rank(int state);
  // Whether `state`, just taken by `peer_id`, sounds over what the other peers of `states` hold.
  static bool Sounds(const std::map<std::string, int> &states, const std::string &peer_id,
                     int state);
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_SOUND_PRIORITY_H_
