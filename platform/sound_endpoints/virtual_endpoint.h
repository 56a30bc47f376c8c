// A sound endpoint: without hardware, a capture endpoint plays a WAV file (looped) or a tone in
// real time and a render endpoint writes what it is given to a WAV file; with an ALSA PCM, the
// endpoint records from or plays to that device. A clock file puts what it plays on the steady
// clock shared by every process of the machine, so a delay between two hosts can be measured. Any
// thread; an internal lock guards the stream, the volume and the mute.
#ifndef PLATFORM_SOUND_ENDPOINTS_VIRTUAL_ENDPOINT_H_
#define PLATFORM_SOUND_ENDPOINTS_VIRTUAL_ENDPOINT_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sound_endpoints {

class AlsaPcm;
class MonoTimeline;

enum class EndpointKind { kRender, kCapture };

// The clock the sound layer's streams give their endpoints: steady time in microseconds.
int64_t SteadyNowUs();

struct EndpointFormat {
  int sample_rate = 48000;
  int channels = 2;
  bool operator==(const EndpointFormat &other) const {
    return sample_rate == other.sample_rate && channels == other.channels;
  }
};

enum class FormatSupport { kExact, kClosestMatch, kUnsupported };

struct EndpointConfig {
  EndpointKind kind = EndpointKind::kCapture;
  std::string id;
  std::string friendly_name;
  // The first format is the mix format; an empty list takes the capture file's format.
  std::vector<EndpointFormat> formats;
  // Capture source: a WAV file when set, else a sine tone.
  std::string file;
  double tone_hz = 440.0;
  int tone_amplitude = 8000;
  // A capture source with a click (a short 2 kHz burst) every `click_ms` on top; 0 for none.
  int click_ms = 0;
  // When set, the file lists on the steady clock (microseconds) what the endpoint does: "start
  // RATE CHANNELS" at each start (the file begins anew), "click FRAME US" when a capture click
  // begins, "play FRAME US" when a render block from that frame on is played.
  std::string clock_file;
  // A capture endpoint that also hears what this render endpoint played, `echo_delay_ms` later
  // and scaled by `echo_gain`, as a microphone beside a loudspeaker does.
  std::string echo_of;
  int echo_delay_ms = 20;
  double echo_gain = 0.5;
  // Where a capture endpoint's mixer keeps its controls: "plain" on the recording line,
  // "source" on the microphone line only (as USB headsets do), "mux" behind a source selector.
  // A render endpoint's mixer line is of the speaker type, or "headphones".
  std::string mixer_layout = "plain";
  // Width of the sample position a wave device reports; old drivers wrap it at 16 bits.
  int position_bits = 32;
  // A real device: the ALSA PCM that captures or plays in place of the file or tone.
  std::string alsa_pcm;
};

class VirtualEndpoint {
public:
  // The capture file is read here; nullptr with `error` set when the config cannot be used.
  static VirtualEndpoint *Create(const EndpointConfig &config, std::string *error);
  ~VirtualEndpoint();
  VirtualEndpoint(const VirtualEndpoint &) = delete;
  VirtualEndpoint &operator=(const VirtualEndpoint &) = delete;

  EndpointKind kind() const { return config_.kind; }
  const std::string &id() const { return config_.id; }
  const std::string &friendly_name() const { return config_.friendly_name; }
  const std::string &mixer_layout() const { return config_.mixer_layout; }
  int position_bits() const { return config_.position_bits; }
  EndpointFormat MixFormat() const { return config_.formats.front(); }
  // A format the endpoint cannot run answers the mix format as the closest match.
  FormatSupport CheckFormat(const EndpointFormat &format, EndpointFormat *closest) const;

  // Opens the stream in `format` (a supported one) at `now_us` on the caller's clock.
  bool Start(const EndpointFormat &format, int64_t now_us);
  void Stop();
  bool Running() const;
  // Frames that real time has made due since Start and that were not read or written yet.
  int64_t FramesDue(int64_t now_us) const;
  // Capture: fills `frames` interleaved frames. Render: writes them. False when not running or
  // the endpoint is of the other kind.
  bool Read(int16_t *samples, size_t frames);
  bool Write(const int16_t *samples, size_t frames);

  // Render: told of every block the endpoint plays, after volume and mute, with the time of its
  // first frame on the Start clock. Called under the endpoint's lock: it must not call back.
  using PlayedTap = std::function<void(const int16_t *samples, size_t frames,
                                       const EndpointFormat &format, int64_t first_us)>;
  void SetPlayedTap(PlayedTap tap);

  const std::string &echo_of() const { return config_.echo_of; }
  // Render: the audio it played of late. Capture: where its echo comes from (null for none).
  std::shared_ptr<MonoTimeline> PlayedHistory() const { return played_history_; }
  void HearEchoOf(std::shared_ptr<MonoTimeline> played);

  // Scalar volume 0..1 and mute, applied to the samples that pass.
  void SetVolume(float volume);
  float Volume() const;
  void SetMute(bool mute);
  bool Mute() const;

private:
  explicit VirtualEndpoint(const EndpointConfig &config);
  bool LoadCaptureFile(std::string *error);
  int16_t Scaled(int sample) const;
  int16_t NextSourceSample(int channel);
  double ClickSample() const;
  void OpenClockFile();
  // The echo heard with the capture frame now due.
  double EchoSample() const;
  void FinishRenderFile();
  bool WriteRenderFile(const std::vector<int16_t> &played);

  EndpointConfig config_;
  mutable std::mutex lock_;
  std::vector<int16_t> file_samples_; // interleaved in file_channels_
  int file_channels_ = 0;
  int file_rate_ = 0;
  EndpointFormat format_;
  bool running_ = false;
  int64_t start_us_ = 0;
  int64_t frames_done_ = 0;
  std::FILE *render_file_ = nullptr;
  std::FILE *clock_file_ = nullptr;
  std::unique_ptr<AlsaPcm> alsa_;
  uint32_t render_bytes_ = 0;
  PlayedTap played_tap_;
  std::shared_ptr<MonoTimeline> played_history_;
  std::shared_ptr<MonoTimeline> echo_source_;
  float volume_ = 1.0f;
  bool mute_ = false;
};

} // namespace sound_endpoints

#endif // PLATFORM_SOUND_ENDPOINTS_VIRTUAL_ENDPOINT_H_
