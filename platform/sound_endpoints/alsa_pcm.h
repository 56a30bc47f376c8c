// A real sound device behind an endpoint: one ALSA PCM opened for playback or capture in 16-bit
// interleaved frames, non-blocking, recovering from under- and overruns by itself. Used under
// its endpoint's lock, one thread at a time.
#ifndef PLATFORM_SOUND_ENDPOINTS_ALSA_PCM_H_
#define PLATFORM_SOUND_ENDPOINTS_ALSA_PCM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _snd_pcm;

namespace sound_endpoints {

class AlsaPcm {
public:
  // nullptr with `error` set when the PCM can't be opened in that format.
  static std::unique_ptr<AlsaPcm> Open(const std::string &name, bool capture, int sample_rate,
                                       int channels, std::string *error);
  ~AlsaPcm();
  AlsaPcm(const AlsaPcm &) = delete;
  AlsaPcm &operator=(const AlsaPcm &) = delete;

  // Frames that can be read (capture) or written (playback) now without waiting.
  int64_t Available();
  // False when the device failed for good (unplugged); a run short of data is padded with
  // silence (capture) or waits for the next call (playback).
  bool Read(int16_t *samples, size_t frames);
  bool Write(const int16_t *samples, size_t frames);

private:
  AlsaPcm(_snd_pcm *pcm, int channels) : pcm_(pcm), channels_(channels) {}
  bool Recover(long error);

  _snd_pcm *const pcm_;
  const int channels_;
};

struct AlsaDevice {
  std::string pcm_name; // e.g. "plughw:CARD=PCH,DEV=0"
  std::string friendly_name;
  bool capture;
};

// The PCM devices of every sound card, playback and capture listed separately.
std::vector<AlsaDevice> ListAlsaDevices();

} // namespace sound_endpoints

#endif // PLATFORM_SOUND_ENDPOINTS_ALSA_PCM_H_
