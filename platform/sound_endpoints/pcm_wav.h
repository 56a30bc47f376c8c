// The 16-bit PCM WAV files a capture endpoint plays: parsed from bytes with every chunk checked
// against the input's end. Pure functions, any thread.
#ifndef PLATFORM_SOUND_ENDPOINTS_PCM_WAV_H_
#define PLATFORM_SOUND_ENDPOINTS_PCM_WAV_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sound_endpoints {

struct PcmWav {
  int sample_rate = 0;
  int channels = 0;
  std::vector<int16_t> samples; // interleaved, whole frames only
};

// False unless the bytes hold a RIFF/WAVE file with a 16-bit PCM format of 1 or 2 channels at
// 8000..192000 Hz and at least one frame of data after it.
bool ParsePcmWav(const uint8_t *data, size_t size, PcmWav *wav);

} // namespace sound_endpoints

#endif // PLATFORM_SOUND_ENDPOINTS_PCM_WAV_H_
