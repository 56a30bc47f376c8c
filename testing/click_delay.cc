#include "testing/click_delay.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "testing/wav_file.h"

namespace testing_media {

namespace {

// A click is a burst of this many milliseconds.
constexpr int kClickMs = 4;
// A sample above this is sound.
constexpr int kSoundLevel = 100;

struct ClockFile {
  int sample_rate = 0;
  std::vector<int64_t> click_us;
  std::vector<std::pair<int64_t, int64_t>> played; // (first frame, steady us) of each block
};

bool ReadClockFile(const std::string &path, ClockFile *clock) {
  std::ifstream in(path);
  std::string line, word;
  int channels = 0;
  if (!std::getline(in, line) ||
      !(std::istringstream(line) >> word >> clock->sample_rate >> channels) || word != "start" ||
      clock->sample_rate <= 0)
    return false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    long long frame = 0, us = 0;
    if (!(fields >> word >> frame >> us))
      continue;
    if (word == "click")
      clock->click_us.push_back(us);
    else if (word == "play")
      clock->played.emplace_back(frame, us);
  }
  return true;
}

// What the speaker played, per millisecond of the steady clock, and the clicks it may hold.
struct Heard {
  int64_t base_ms = 0;
  int64_t first_sound_us = -1;
  std::vector<double> energy;
  std::vector<int64_t> click_us; // the microphone's clicks made once the speaker sounded
};

bool ReadHeard(const std::string &mic_clock, const std::string &speaker_wav,
               const std::string &speaker_clock, Heard *heard) {
  ClockFile mic, speaker;
  WavContent played;
  if (!ReadClockFile(mic_clock, &mic) || !ReadClockFile(speaker_clock, &speaker) ||
      !ReadWav(speaker_wav, played) || mic.click_us.empty() || speaker.played.empty() ||
      played.channels <= 0)
    return false;
  // The speaker's high frequencies per millisecond of the steady clock: the clicks stand out of
  // the tones there. A second difference weighs a tone by the fourth power of its frequency, so
  // that the clicks stand out as clearly over a 660 Hz tone as over a 440 Hz one.
  heard->base_ms = speaker.played.front().second / 1000;
  const size_t frames = played.samples.size() / played.channels;
  size_t block = 0;
  for (size_t frame = 2; frame < frames; ++frame) {
    while (block + 1 < speaker.played.size() &&
           speaker.played[block + 1].first <= static_cast<int64_t>(frame))
      ++block;
    const auto &[first, first_us] = speaker.played[block];
    const int64_t us =
        first_us + (static_cast<int64_t>(frame) - first) * 1000000 / played.sample_rate;
    const int64_t ms = us / 1000 - heard->base_ms;
    if (ms < 0)
      continue;
    const int16_t sample = played.samples[frame * played.channels];
    if (heard->first_sound_us < 0 && (sample > kSoundLevel || sample < -kSoundLevel))
      heard->first_sound_us = us;
    if (heard->energy.size() <= static_cast<size_t>(ms))
      heard->energy.resize(static_cast<size_t>(ms) + 1);
    const double bend = double(sample) - 2.0 * played.samples[(frame - 1) * played.channels] +
                        played.samples[(frame - 2) * played.channels];
    heard->energy[static_cast<size_t>(ms)] += bend * bend;
  }
  // The sound's onset is no click: only clicks made once the speaker sounded count.
  for (int64_t click_us : mic.click_us) {
    if (heard->first_sound_us >= 0 && click_us > heard->first_sound_us)
      heard->click_us.push_back(click_us);
  }
  return true;
}

// The lag below `max_ms` at which the clicks line up best with the speaker's energy, or -1 when
// no lag stands out clearly.
int BestLagMs(const Heard &heard, const std::vector<int64_t> &clicks_us, int max_ms) {
  if (clicks_us.empty())
    return -1;
  std::vector<double> scores(static_cast<size_t>(std::max(1, max_ms)));
  for (size_t lag = 0; lag < scores.size(); ++lag) {
    for (int64_t click_us : clicks_us) {
      for (int64_t ms = click_us / 1000 + static_cast<int64_t>(lag) - heard.base_ms,
                   end = ms + kClickMs;
           ms < end; ++ms) {
        if (ms >= 0 && static_cast<size_t>(ms) < heard.energy.size())
          scores[lag] += heard.energy[static_cast<size_t>(ms)];
      }
    }
  }
  const size_t best =
      static_cast<size_t>(std::max_element(scores.begin(), scores.end()) - scores.begin());
  std::vector<double> sorted = scores;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  // A clear peak over what the tones give at any lag.
  if (scores[best] <= 4 * sorted[sorted.size() / 2])
    return -1;
  return static_cast<int>(best);
}

} // namespace

int ClickDelayMs(const std::string &mic_clock, const std::string &speaker_wav,
                 const std::string &speaker_clock, int max_ms) {
  Heard heard;
  if (!ReadHeard(mic_clock, speaker_wav, speaker_clock, &heard))
    return -1;
  return BestLagMs(heard, heard.click_us, max_ms);
}

std::vector<WindowDelay> ClickDelaysByWindowMs(const std::string &mic_clock,
                                               const std::string &speaker_wav,
                                               const std::string &speaker_clock, int window_ms,
                                               int max_ms) {
  Heard heard;
  std::vector<WindowDelay> delays;
  if (window_ms <= 0 || !ReadHeard(mic_clock, speaker_wav, speaker_clock, &heard))
    return delays;
  const int64_t window_us = int64_t{window_ms} * 1000;
  std::vector<std::vector<int64_t>> windows;
  for (int64_t click_us : heard.click_us) {
    const size_t window = static_cast<size_t>((click_us - heard.first_sound_us) / window_us);
    if (windows.size() <= window)
      windows.resize(window + 1);
    windows[window].push_back(click_us);
  }
  for (size_t window = 0; window < windows.size(); ++window) {
    delays.push_back({heard.first_sound_us + static_cast<int64_t>(window) * window_us,
                      BestLagMs(heard, windows[window], max_ms)});
  }
  return delays;
}

} // namespace testing_media
