// The PCM format record that Core Audio and the wave functions both take. Plain data.
#ifndef PLATFORM_SOUND_ENDPOINTS_WAVE_FORMAT_H_
#define PLATFORM_SOUND_ENDPOINTS_WAVE_FORMAT_H_

#include <cstdint>

constexpr uint16_t WAVE_FORMAT_PCM = 1;

// 18 bytes on the target system.
struct WAVEFORMATEX {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};

#endif // PLATFORM_SOUND_ENDPOINTS_WAVE_FORMAT_H_
