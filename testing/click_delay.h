// The mouth-to-ear delay of a click train between two hosts of one machine: the clicks a virtual
// microphone made (its clock file) against what a virtual speaker played (its WAV and clock
// file), lined up on the steady clock both share and found by cross-correlation. Test threads.
#ifndef TESTING_CLICK_DELAY_H_
#define TESTING_CLICK_DELAY_H_

#include <string>

namespace testing_media {

// The delay in milliseconds, below `max_ms` (the click period, so that a lag stays unambiguous),
// or -1 when the files cannot be read or the speaker played no click clearly.
int ClickDelayMs(const std::string &mic_clock, const std::string &speaker_wav,
                 const std::string &speaker_clock, int max_ms = 1000);

} // namespace testing_media

#endif // TESTING_CLICK_DELAY_H_
