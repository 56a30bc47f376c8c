// The decoder's packet-loss concealment (RFC 3951 section 4.5): a lost frame's excitation is the
// last frame's repeated pitch-synchronously and mixed with noise cut from it by how periodic it
// was, fading with every further lost frame, and synthesised with the last frame's last filter.
// One instance per decoder, on its thread.
#ifndef AUDIO_CODECS_ILBC_LOSS_CONCEALMENT_H_
#define AUDIO_CODECS_ILBC_LOSS_CONCEALMENT_H_

#include <cstdint>

#include "audio/codecs/ilbc/frame_shape.h"

namespace webrtc {
namespace ilbc {

class LossConcealment {
public:
  void Reset();
  // A frame decoded normally: its excitation and its last sub-block's synthesis filter.
  void Remember(const FrameShape &shape, const float *excitation, const float *last_filter);
  // A lost frame: writes its excitation and the filter to synthesise it with. `lag` is the
  // pitch lag the enhancer estimated last.
  void Conceal(const FrameShape &shape, int lag, float *excitation, float *filter);

private:
  float previous_excitation_[kMaxFrameSamples] = {};
  float previous_filter_[kLpcLength] = {};
  int previous_lag_ = 0;
  // How periodic the last received excitation was at its lag (0 to 1).
  float periodicity_ = 0;
  int lost_in_row_ = 0;
  uint32_t seed_ = 0;
};

} // namespace ilbc
} // namespace webrtc

#endif // AUDIO_CODECS_ILBC_LOSS_CONCEALMENT_H_
