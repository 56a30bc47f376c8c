#include "platform/sound_endpoints/virtual_endpoint.h"

#include "platform/sound_endpoints/alsa_pcm.h"
#include "platform/sound_endpoints/mono_timeline.h"
#include "platform/sound_endpoints/pcm_wav.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

namespace sound_endpoints {

int64_t SteadyNowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kMaxCaptureFileBytes = 64u << 20;
constexpr double kClickHz = 2000;
constexpr int kClickMs = 4;
constexpr double kClickAmplitude = 16000;

void PutLe32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = uint8_t(v >> (8 * i));
}
void PutLe16(uint8_t *p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

int16_t Clamp16(double v) { return int16_t(std::max(-32768.0, std::min(32767.0, std::round(v)))); }

void WavHeader(uint8_t header[44], const EndpointFormat &format, uint32_t data_bytes) {
  std::memcpy(header, "RIFF", 4);
  PutLe32(header + 4, 36 + data_bytes);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutLe32(header + 16, 16);
  PutLe16(header + 20, 1);
  PutLe16(header + 22, uint16_t(format.channels));
  PutLe32(header + 24, uint32_t(format.sample_rate));
  PutLe32(header + 28, uint32_t(format.sample_rate * format.channels * 2));
  PutLe16(header + 32, uint16_t(format.channels * 2));
  PutLe16(header + 34, 16);
  std::memcpy(header + 36, "data", 4);
  PutLe32(header + 40, data_bytes);
}

} // namespace

VirtualEndpoint *VirtualEndpoint::Create(const EndpointConfig &config, std::string *error) {
  std::unique_ptr<VirtualEndpoint> endpoint(new VirtualEndpoint(config));
  if (config.id.empty()) {
    *error = "endpoint without id";
    return nullptr;
  }
  if (config.kind == EndpointKind::kCapture && !config.file.empty() &&
      !endpoint->LoadCaptureFile(error))
    return nullptr;
  if (config.kind == EndpointKind::kRender && config.file.empty() && config.alsa_pcm.empty()) {
    *error = "render endpoint " + config.id + " without an output file";
    return nullptr;
  }
  std::vector<EndpointFormat> &formats = endpoint->config_.formats;
  // ALSA converts whatever a device runs into these.
  if (formats.empty() && !config.alsa_pcm.empty())
    formats = {{48000, 2}, {48000, 1}, {44100, 2}, {44100, 1}, {16000, 1}, {16000, 2}};
  if (formats.empty())
    formats.push_back(EndpointFormat{endpoint->file_rate_ ? endpoint->file_rate_ : 48000,
                                     endpoint->file_channels_ ? endpoint->file_channels_ : 2});
  for (const EndpointFormat &format : formats) {
    if (format.sample_rate < 8000 || format.sample_rate > 192000 || format.channels < 1 ||
        format.channels > 2) {
      *error = "endpoint " + config.id + " has an unusable format";
      return nullptr;
    }
  }
  return endpoint.release();
}

VirtualEndpoint::VirtualEndpoint(const EndpointConfig &config)
    : config_(config),
      played_history_(config.kind == EndpointKind::kRender ? std::make_shared<MonoTimeline>()
                                                           : nullptr) {}

VirtualEndpoint::~VirtualEndpoint() { Stop(); }

bool VirtualEndpoint::LoadCaptureFile(std::string *error) {
  std::ifstream in(config_.file, std::ios::binary);
  std::vector<uint8_t> bytes;
  if (in) {
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0);
    if (size > 0 && size_t(size) <= kMaxCaptureFileBytes) {
      bytes.resize(size_t(size));
      in.read(reinterpret_cast<char *>(bytes.data()), size);
      if (!in)
        bytes.clear();
    }
  }
  *error = "capture file " + config_.file + " is not a 16-bit PCM WAV";
  PcmWav wav;
  if (!ParsePcmWav(bytes.data(), bytes.size(), &wav))
    return false;
  file_channels_ = wav.channels;
  file_rate_ = wav.sample_rate;
  file_samples_ = std::move(wav.samples);
  error->clear();
  return true;
}

FormatSupport VirtualEndpoint::CheckFormat(const EndpointFormat &format,
                                           EndpointFormat *closest) const {
  for (const EndpointFormat &supported : config_.formats) {
    if (supported == format)
      return FormatSupport::kExact;
  }
  if (format.sample_rate <= 0 || format.channels <= 0)
    return FormatSupport::kUnsupported;
  if (closest)
    *closest = MixFormat();
  return FormatSupport::kClosestMatch;
}

bool VirtualEndpoint::Start(const EndpointFormat &format, int64_t now_us) {
  if (CheckFormat(format, nullptr) != FormatSupport::kExact)
    return false;
  std::lock_guard<std::mutex> hold(lock_);
  if (running_)
    return false;
  if (!config_.alsa_pcm.empty()) {
    std::string error;
    alsa_ = AlsaPcm::Open(config_.alsa_pcm, config_.kind == EndpointKind::kCapture,
                          format.sample_rate, format.channels, &error);
    if (!alsa_)
      return false;
  } else if (config_.kind == EndpointKind::kRender) {
    render_file_ = std::fopen(config_.file.c_str(), "wb");
    if (!render_file_)
      return false;
    uint8_t header[44];
    WavHeader(header, format, 0);
    if (std::fwrite(header, 1, sizeof header, render_file_) != sizeof header) {
      std::fclose(render_file_);
      render_file_ = nullptr;
      return false;
    }
    render_bytes_ = 0;
  }
  format_ = format;
  start_us_ = now_us;
  frames_done_ = 0;
  running_ = true;
  OpenClockFile();
  return true;
}

void VirtualEndpoint::OpenClockFile() {
  if (config_.clock_file.empty())
    return;
  if (clock_file_)
    std::fclose(clock_file_);
  clock_file_ = std::fopen(config_.clock_file.c_str(), "w");
  if (clock_file_)
    std::fprintf(clock_file_, "start %d %d\n", format_.sample_rate, format_.channels);
}

void VirtualEndpoint::Stop() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!running_)
    return;
  running_ = false;
  alsa_.reset();
  FinishRenderFile();
  if (clock_file_) {
    std::fclose(clock_file_);
    clock_file_ = nullptr;
  }
}

void VirtualEndpoint::FinishRenderFile() {
  if (!render_file_)
    return;
  uint8_t header[44];
  WavHeader(header, format_, render_bytes_);
  std::fseek(render_file_, 0, SEEK_SET);
  std::fwrite(header, 1, sizeof header, render_file_);
  std::fclose(render_file_);
  render_file_ = nullptr;
}

bool VirtualEndpoint::Running() const {
  std::lock_guard<std::mutex> hold(lock_);
  return running_;
}

int64_t VirtualEndpoint::FramesDue(int64_t now_us) const {
  std::lock_guard<std::mutex> hold(lock_);
  if (!running_ || now_us <= start_us_)
    return 0;
  int64_t elapsed = (now_us - start_us_) * format_.sample_rate / 1000000;
  int64_t due = std::max<int64_t>(0, elapsed - frames_done_);
  // A device goes at its own pace; one that is not clocked (ALSA's null) at real time's.
  return alsa_ ? std::min(due, std::max<int64_t>(0, alsa_->Available())) : due;
}

int16_t VirtualEndpoint::Scaled(int sample) const {
  return mute_ ? 0 : Clamp16(sample * double(volume_));
}

double VirtualEndpoint::EchoSample() const {
  if (!echo_source_)
    return 0;
  int64_t heard_us = start_us_ + frames_done_ * 1000000 / format_.sample_rate;
  int16_t played = 0;
  echo_source_->Read(MonoTimeline::TickAt(heard_us - config_.echo_delay_ms * 1000), 1, &played);
  return config_.echo_gain * played;
}

double VirtualEndpoint::ClickSample() const {
  if (config_.click_ms <= 0)
    return 0;
  const int64_t period = int64_t(config_.click_ms) * format_.sample_rate / 1000;
  const int64_t length = int64_t(kClickMs) * format_.sample_rate / 1000;
  const int64_t at = frames_done_ % std::max<int64_t>(1, period);
  if (at >= length)
    return 0;
  const double window = 0.5 - 0.5 * std::cos(2 * kPi * double(at) / double(length));
  return kClickAmplitude * window * std::sin(2 * kPi * kClickHz * double(at) / format_.sample_rate);
}

int16_t VirtualEndpoint::NextSourceSample(int channel) {
  if (file_samples_.empty()) {
    double t = double(frames_done_) / format_.sample_rate;
    double v = config_.tone_amplitude * std::sin(2 * kPi * config_.tone_hz * t);
    return Clamp16(v + EchoSample() + ClickSample());
  }
  // The file's frame for this moment; nearest-sample rate change, looping at the end.
  size_t file_frames = file_samples_.size() / file_channels_;
  size_t frame = size_t(frames_done_ * int64_t(file_rate_) / format_.sample_rate) % file_frames;
  int source_channel = std::min(channel, file_channels_ - 1);
  return Clamp16(file_samples_[frame * file_channels_ + source_channel] + ClickSample());
}

bool VirtualEndpoint::Read(int16_t *samples, size_t frames) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!running_ || config_.kind != EndpointKind::kCapture)
    return false;
  if (alsa_) {
    size_t count = frames * size_t(format_.channels);
    if (!alsa_->Read(samples, frames))
      return false;
    for (size_t i = 0; i < count; ++i)
      samples[i] = Scaled(samples[i]);
    frames_done_ += int64_t(frames);
    return true;
  }
  std::vector<int64_t> clicks;
  const int64_t period = int64_t(config_.click_ms) * format_.sample_rate / 1000;
  for (size_t i = 0; i < frames; ++i) {
    if (clock_file_ && period > 0 && frames_done_ % period == 0)
      clicks.push_back(frames_done_);
    for (int c = 0; c < format_.channels; ++c)
      *samples++ = Scaled(NextSourceSample(c));
    ++frames_done_;
  }
  // The block's last frame is the one heard now.
  const int64_t now_us = SteadyNowUs();
  for (int64_t click : clicks) {
    const int64_t click_us = now_us - (frames_done_ - 1 - click) * 1000000 / format_.sample_rate;
    std::fprintf(clock_file_, "click %lld %lld\n", static_cast<long long>(click),
                 static_cast<long long>(click_us));
  }
  return true;
}

bool VirtualEndpoint::Write(const int16_t *samples, size_t frames) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!running_ || config_.kind != EndpointKind::kRender)
    return false;
  std::vector<int16_t> played(frames * format_.channels);
  for (size_t i = 0; i < played.size(); ++i)
    played[i] = Scaled(samples[i]);
  if (alsa_ ? !alsa_->Write(played.data(), frames) : !WriteRenderFile(played))
    return false;
  if (clock_file_)
    std::fprintf(clock_file_, "play %lld %lld\n", static_cast<long long>(frames_done_),
                 static_cast<long long>(SteadyNowUs()));
  const int64_t first_us = start_us_ + frames_done_ * 1000000 / format_.sample_rate;
  played_history_->Push(played.data(), frames, format_, first_us);
  if (played_tap_)
    played_tap_(played.data(), frames, format_, first_us);
  frames_done_ += int64_t(frames);
  return true;
}

void VirtualEndpoint::HearEchoOf(std::shared_ptr<MonoTimeline> played) {
  std::lock_guard<std::mutex> hold(lock_);
  echo_source_ = std::move(played);
}

bool VirtualEndpoint::WriteRenderFile(const std::vector<int16_t> &played) {
  std::vector<uint8_t> bytes(played.size() * 2);
  for (size_t i = 0; i < played.size(); ++i)
    PutLe16(bytes.data() + 2 * i, uint16_t(played[i]));
  // A WAV data chunk cannot grow past 4 GiB; what comes after is dropped.
  if (bytes.size() > UINT32_MAX - 44 - render_bytes_)
    return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), render_file_) != bytes.size())
    return false;
  render_bytes_ += uint32_t(bytes.size());
  return true;
}

void VirtualEndpoint::SetPlayedTap(PlayedTap tap) {
  std::lock_guard<std::mutex> hold(lock_);
  played_tap_ = std::move(tap);
}

void VirtualEndpoint::SetVolume(float volume) {
  std::lock_guard<std::mutex> hold(lock_);
  volume_ = std::max(0.0f, std::min(1.0f, volume));
}

float VirtualEndpoint::Volume() const {
  std::lock_guard<std::mutex> hold(lock_);
  return volume_;
}

void VirtualEndpoint::SetMute(bool mute) {
  std::lock_guard<std::mutex> hold(lock_);
  mute_ = mute;
}

bool VirtualEndpoint::Mute() const {
  std::lock_guard<std::mutex> hold(lock_);
  return mute_;
}

} // namespace sound_endpoints
