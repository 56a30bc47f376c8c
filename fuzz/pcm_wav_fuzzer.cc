// Capture files named in the device settings: any bytes parsed as a PCM WAV must neither crash
// nor read outside the input, and a file that parses holds whole frames in a usable format.
#include <cstdint>
#include <cstdlib>

#include "platform/sound_endpoints/pcm_wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  sound_endpoints::PcmWav wav;
  if (!sound_endpoints::ParsePcmWav(data, size, &wav))
    return 0;
  if (wav.channels < 1 || wav.channels > 2 || wav.sample_rate < 8000 || wav.sample_rate > 192000 ||
      wav.samples.empty() || wav.samples.size() % size_t(wav.channels) != 0 ||
      wav.samples.size() * 2 > size)
    abort();
  return 0;
}
