// The mouth-to-ear delay of a click train between two hosts of one machine: the clicks a virtual
// microphone made (its clock file) against what a virtual speaker played (its WAV and clock
// file), lined up on the steady clock both share and found by cross-correlation. Test threads.
#ifndef TESTING_CLICK_DELAY_H_
#define TESTING_CLICK_DELAY_H_

#include <cstdint>
#include <string>
#include <vector>

namespace testing_media {

// The delay in milliseconds, below `max_ms` (the click period, so that a lag stays unambiguous),
// or -1 when the files cannot be read or the speaker played no click clearly.
int ClickDelayMs(const std::string &mic_clock, const std::string &speaker_wav,
                 const std::string &speaker_clock, int max_ms = 1000);

struct WindowDelay {
  int64_t start_us = 0; // on the steady clock
  int delay_ms = -1;    // -1: the window's clicks were not heard clearly
};

// The same delay for the clicks of each `window_ms` of the call, counted from the speaker's first
// sound. Empty when the files cannot be read.
std::vector<WindowDelay> ClickDelaysByWindowMs(const std::string &mic_clock,
                                               const std::string &speaker_wav,
                                               const std::string &speaker_clock, int window_ms,
                                               int max_ms = 1000);

} // namespace testing_media

#endif // TESTING_CLICK_DELAY_H_
