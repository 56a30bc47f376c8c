/*
 * Moves 16-bit interleaved frames to and from a non-blocking ALSA PCM, and lists the PCMs that can
 * be opened. Open returns a configured device, with capture already running; Available, Read and
 * Write then pass negative results to Recover, which decides whether the stream can go on.
 */
#include "platform/sound_endpoints/alsa_pcm.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstring>

namespace sound_endpoints {
namespace {

// Enough to ride over a late thread without adding much delay.
constexpr unsigned kLatencyUs = 60000;

} // namespace

std::unique_ptr<AlsaPcm> AlsaPcm::Open(const std::string &name, bool capture, int sample_rate,
                                       int channels, std::string *error) {
  snd_pcm_t *pcm = nullptr;
  int result =
      snd_pcm_open(&pcm, name.c_str(), capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                   SND_PCM_NONBLOCK);
  if (result < 0) {
    *error = "ALSA PCM " + name + ": " + snd_strerror(result);
    return nullptr;
  }
  // The 1 lets ALSA resample when the hardware lacks the rate. At 48000 Hz the requested latency
  // is 2880 frames.
  result = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                              unsigned(channels), unsigned(sample_rate), 1, kLatencyUs);
  // Capture has to be started by hand, or no frames would arrive to be read; playback starts
  // through writing.
  if (result == 0 && capture)
    result = snd_pcm_start(pcm);
  if (result < 0) {
    *error = "ALSA PCM " + name + ": " + snd_strerror(result);
    snd_pcm_close(pcm);
    return nullptr;
  }
  return std::unique_ptr<AlsaPcm>(new AlsaPcm(pcm, channels));
}

AlsaPcm::~AlsaPcm() { snd_pcm_close(pcm_); }

// True means the stream is usable again or, for EAGAIN, merely has nothing to transfer at the
// moment.
bool AlsaPcm::Recover(long error) {
  if (error == -EAGAIN)
    return true;
  if (snd_pcm_recover(pcm_, int(error), 1) < 0)
    return false;
  // Recovery from an overrun leaves the PCM prepared but stopped, so capture is started again
  // here.
  return snd_pcm_stream(pcm_) == SND_PCM_STREAM_PLAYBACK || snd_pcm_start(pcm_) >= 0;
}

int64_t AlsaPcm::Available() {
  snd_pcm_sframes_t frames = snd_pcm_avail_update(pcm_);
  // A recovered error reports 0 frames; -1 is kept for a device that failed.
  if (frames < 0)
    return Recover(frames) ? 0 : -1;
  return frames;
}

bool AlsaPcm::Read(int16_t *samples, size_t frames) {
  while (frames > 0) {
    snd_pcm_sframes_t got = snd_pcm_readi(pcm_, samples, frames);
    if (got < 0) {
      if (!Recover(got))
        return false;
      // Nothing there yet: the rest of the run is silence rather than a stall.
      std::memset(samples, 0, frames * size_t(channels_) * sizeof(int16_t));
      return true;
    }
    samples += size_t(got) * channels_;
    frames -= size_t(got);
  }
  return true;
}

bool AlsaPcm::Write(const int16_t *samples, size_t frames) {
  while (frames > 0) {
    snd_pcm_sframes_t put = snd_pcm_writei(pcm_, samples, frames);
    if (put < 0) {
      if (!Recover(put))
        return false;
      // Recover does nothing for EAGAIN, so retrying a full buffer at once would spin. After a
      // repaired underrun the same frames are tried again.
      if (put == -EAGAIN)
        return true;
      continue;
    }
    samples += size_t(put) * channels_;
    frames -= size_t(put);
  }
  return true;
}

// Walks the cards, then the devices of each, asking about both directions. Cards whose control
// can't be opened are left out.
std::vector<AlsaDevice> ListAlsaDevices() {
  std::vector<AlsaDevice> devices;
  // ALSA's iterators take -1 to mean "before the first" and hand back -1 at the end.
  int card = -1;
  while (snd_card_next(&card) == 0 && card >= 0) {
    snd_ctl_t *control = nullptr;
    std::string card_name = "hw:" + std::to_string(card);
    if (snd_ctl_open(&control, card_name.c_str(), 0) < 0)
      continue;
    snd_ctl_card_info_t *card_info = nullptr;
    snd_ctl_card_info_alloca(&card_info);
    std::string id, name;
    if (snd_ctl_card_info(control, card_info) == 0) {
      id = snd_ctl_card_info_get_id(card_info);
      name = snd_ctl_card_info_get_name(card_info);
    }
    int device = -1;
    while (snd_ctl_pcm_next_device(control, &device) == 0 && device >= 0) {
      for (bool capture : {false, true}) {
        snd_pcm_info_t *info = nullptr;
        snd_pcm_info_alloca(&info);
        snd_pcm_info_set_device(info, unsigned(device));
        snd_pcm_info_set_subdevice(info, 0);
        snd_pcm_info_set_stream(info, capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK);
        // An error here means the device lacks this direction, so a playback-only device yields
        // one entry.
        if (snd_ctl_pcm_info(control, info) < 0)
          continue;
        devices.push_back({"plughw:CARD=" + id + ",DEV=" + std::to_string(device),
                           name + ": " + snd_pcm_info_get_name(info), capture});
      }
    }
    snd_ctl_close(control);
  }
  return devices;
}

} // namespace sound_endpoints
