/*
 * Tracks which of the 64 newest packet indices were accepted, in a bitmap that slides with the
 * highest one.
 */
#include "transport/srtp_replay_window.h"

namespace voip {

bool SrtpReplayWindow::Check(uint64_t index) const {
  if (empty_ || index > highest_)
    return true;
  const uint64_t behind = highest_ - index;
  return behind < 64 && !(bits_ >> behind & 1);
}

void SrtpReplayWindow::Accept(uint64_t index) {
  if (empty_) {
    empty_ = false;
    highest_ = index;
    bits_ = 1;
  } else if (index > highest_) {
    const uint64_t ahead = index - highest_;
    // Shifting a 64-bit value by 64 or more is undefined, so such a jump restarts the bitmap.
    bits_ = ahead >= 64 ? 1 : (bits_ << ahead) | 1;
    highest_ = index;
  } else if (highest_ - index < 64) {
    bits_ |= uint64_t{1} << (highest_ - index);
  }
}

} // namespace voip
