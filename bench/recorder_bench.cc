// The recording's costs. Mp4EncoderAAC (mono mix, resampling from 16 kHz, the gain stage and
// vo-aacenc) on 60 s of speech-like sound, with "ratio_vs_vo_aacenc": the time vo-aacenc alone
// takes for the same sound already at 48 kHz over ours, in the same run (target: at least 0.8).
// Muxing pre-encoded H.264 and AAC into MP4 in memory, with "ratio_vs_ffmpeg_copy": ffmpeg's
// wall time for "-c copy" of the same streams into MP4 over ours.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <vo-aacenc/cmnMemory.h>
#include <vo-aacenc/voAAC.h>

#include "audio/processing/resampler.h"
#include "recorder/mp4_encoder_aac.h"
#include "recorder/mp4_mux.h"
#include "recorder/mp4_mux_adapter.h"
#include "testing/ffmpeg_tool.h"
#include "testing/mp4_file.h"
#include "testing/temp_folder.h"
#include "video/h264/encoder/encoder_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kInputRate = 16000;
constexpr int kSeconds = 60;

// Voiced syllables: a 140 Hz harmonic series, its level following a 4 Hz syllable rhythm.
std::vector<int16_t> SpeechLike(int rate, int seconds) {
  std::vector<int16_t> sound(static_cast<size_t>(rate) * seconds);
  for (size_t i = 0; i < sound.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    double voice = 0;
    // The highest harmonic is 12 * 140 = 1680 Hz, far below half of either sample rate, so the 16
    // kHz and 48 kHz versions are the same sound.
    for (int h = 1; h <= 12; ++h)
      voice += std::sin(2 * M_PI * 140 * h * t) / h;
    const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 4 * t);
    // The envelope stays within 0 and 1 and the harmonics sum to at most about 3.1, so the peak is
    // below 12500 and the cast cannot overflow.
    sound[i] = static_cast<int16_t>(4000 * envelope * voice);
  }
  return sound;
}

// Drops the muxer's output, so no storage is measured.
void Discard(uint64_t, const uint8_t *, uint32_t, void *) {}

// Times setup and teardown along with the encoding, as EncodeVoAacEncAlone does.
double EncodeOurs(const std::vector<int16_t> &sound) {
  const auto start = Clock::now();
  Mp4Mux *mux = Mp4MuxOpen(Discard, nullptr);
  auto encoder = voip2::Mp4EncoderAAC::Create(mux);
  // 10 ms, or 160 samples.
  const size_t block = kInputRate / 100;
  for (size_t at = 0; at + block <= sound.size(); at += block)
    encoder->Encode(sound.data() + at, block, 1, kInputRate);
  // The encoder was created on this mux, so it must be gone before the mux is closed.
  encoder.reset();
  Mp4MuxClose(mux);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double EncodeVoAacEncAlone(const std::vector<int16_t> &sound_48k) {
  const auto start = Clock::now();
  VO_AUDIO_CODECAPI api = {};
  voGetAACEncAPI(&api);
  // The codec allocates through this table; it stays in scope until Uninit, which frees through
  // it.
  VO_MEM_OPERATOR memory = {cmnMemAlloc, cmnMemFree,    cmnMemSet, cmnMemCopy,
                            cmnMemCheck, cmnMemCompare, cmnMemMove};
  VO_CODEC_INIT_USERDATA user = {};
  user.memflag = VO_IMF_USERMEMOPERATOR;
  user.memData = &memory;
  VO_HANDLE handle = nullptr;
  api.Init(&handle, VO_AUDIO_CodingAAC, &user);
  // 48 kHz, 128 kbit/s, one channel, and no ADTS header on the frames.
  AACENC_PARAM params = {48000, 128000, 1, 0};
  api.SetParam(handle, VO_PID_AAC_ENCPARAM, &params);
  std::vector<uint8_t> out(1536);
  // An AAC frame covers 1024 samples, which is the 2048 bytes given as Length. 60 s make 2812
  // whole frames; the last 512 samples are not encoded.
  for (size_t at = 0; at + 1024 <= sound_48k.size(); at += 1024) {
    VO_CODECBUFFER input = {};
    // The API takes a non-const pointer for its input, hence the cast.
    input.Buffer = reinterpret_cast<VO_PBYTE>(const_cast<int16_t *>(sound_48k.data() + at));
    input.Length = 2048;
    api.SetInputData(handle, &input);
    VO_CODECBUFFER output = {};
    output.Buffer = out.data();
    output.Length = static_cast<VO_U32>(out.size());
    VO_AUDIO_OUTPUTINFO info = {};
    api.GetOutputData(handle, &output, &info);
    benchmark::DoNotOptimize(out.data());
  }
  api.Uninit(handle);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_Mp4EncoderAac60s(benchmark::State &state) {
  const std::vector<int16_t> sound = SpeechLike(kInputRate, kSeconds);
  // Synthesised directly at 48 kHz, so the reference pays for no resampling.
  const std::vector<int16_t> sound_48k = SpeechLike(48000, kSeconds);
  double ours = 0, alone = 0;
  for (auto _ : state) {
    // Both times are summed over the iterations, so their count cancels out of the ratio.
    // real_time_fraction has to divide by it: 1.8 s over three runs of 60 s is 0.01.
    ours += EncodeOurs(sound);
    alone += EncodeVoAacEncAlone(sound_48k);
  }
  state.counters["ratio_vs_vo_aacenc"] = alone / ours;
  state.counters["real_time_fraction"] = ours / (kSeconds * state.iterations());
}
BENCHMARK(BM_Mp4EncoderAac60s)->Unit(benchmark::kMillisecond)->Iterations(3);

// 10 s of a 320 x 240 picture from our encoder and 10 s of AAC frames.
struct EncodedStreams {
  std::vector<std::vector<uint8_t>> access_units;
  std::vector<std::vector<uint8_t>> aac_frames;
};

// Gets bare AAC frames by running our encoder into a mux and catching what the mux writes.
class AacFrameGrabber {
public:
  static void Collect(uint64_t, const uint8_t *data, uint32_t size, void *token) {
    // The muxer hands each sample's bytes apart from its 8-byte header.
    auto *frames = static_cast<std::vector<std::vector<uint8_t>> *>(token);
    // Drops the 8-byte headers. The file type box and the index are larger and get through, so
    // MakeStreams removes them.
    if (size > 8)
      frames->emplace_back(data, data + size);
  }
};

EncodedStreams MakeStreams() {
  EncodedStreams streams;
  // 300 pictures are 10 s at 30 a second. If none could be made, access_units stays empty and the
  // benchmark skips itself.
  const std::vector<uint8_t> pictures = MakeLavfiVideo("testsrc2", 320, 240, 300);
  SwH264EncoderConfig config = {};
  config.width = 320;
  config.height = 240;
  config.layer_count = 1;
  config.thread_count = 1;
  config.key_interval = 30;
  TestEncoder encoder(config);
  SwH264FrameParams params = {};
  params.speed = 8;
  // At 30 pictures a second, 4000 bytes each come to 960 kbit/s.
  params.target_bytes = 4000;
  for (int i = 0; i < 300 && !pictures.empty(); ++i) {
    // A picture that fails to encode is left out, so there may be fewer than 300 access units.
    if (encoder.Encode(pictures, i, params) == 0)
      streams.access_units.push_back(encoder.last_output());
  }
  Mp4Mux *mux = Mp4MuxOpen(AacFrameGrabber::Collect, &streams.aac_frames);
  auto aac = voip2::Mp4EncoderAAC::Create(mux);
  const std::vector<int16_t> sound = SpeechLike(48000, 10);
  for (size_t at = 0; at + 480 <= sound.size(); at += 480)
    aac->Encode(sound.data() + at, 480, 1, 48000);
  aac.reset();
  // Closing writes the index, which must be the last entry before the list is trimmed; trimming
  // earlier would cut off a real frame.
  Mp4MuxClose(mux);
  // The file type box first and the index last are not frames.
  streams.aac_frames.pop_back();
  streams.aac_frames.erase(streams.aac_frames.begin());
  return streams;
}

// Unlike the other two callbacks, this one honours the offset, since the file has to be whole for
// ffmpeg to read it later.
void Collect(uint64_t offset, const uint8_t *data, uint32_t size, void *token) {
  static_cast<testing_media::AssembledFile *>(token)->Write(offset, data, size);
}

void BM_MuxPreEncodedStreams(benchmark::State &state) {
  const EncodedStreams streams = MakeStreams();
  if (streams.access_units.empty()) {
    state.SkipWithError("ffmpeg makes the test picture");
    return;
  }
  // Has to describe the format in which MakeStreams encoded the sound, as the frames themselves
  // carry no header.
  const uint8_t config[2] = {0x11, 0x88};
  testing_media::AssembledFile file;
  double ours = 0;
  for (auto _ : state) {
    // Starts each iteration with an empty file, outside the timed part. The last iteration's file
    // is the one ffmpeg copies.
    file = testing_media::AssembledFile();
    const auto start = Clock::now();
    Mp4Mux *mux = Mp4MuxOpen(Collect, &file);
    webrtc::MP4MuxAdapter adapter;
    const Mp4TrackDesc audio = {0x40, {'u', 'n', 'd', '\0'}, kMp4TrackAudio, 48000, 1024, 1, 0};
    const int32_t track = Mp4MuxAddTrack(mux, &audio);
    Mp4MuxAddDecoderConfig(mux, track, config, 2);
    size_t next_audio = 0;
    for (size_t i = 0; i < streams.access_units.size(); ++i) {
      const auto &au = streams.access_units[i];
      adapter.WriteAccessUnit(mux, au.data(), au.size(), 320, 240, 33);
      // About 1.4 AAC frames a picture.
      while (next_audio < streams.aac_frames.size() && next_audio * 1024 * 30 < (i + 1) * 48000) {
        // Audio frame n starts at n * 1024 / 48000 s and picture i ends at (i + 1) / 30 s; the
        // loop compares them cross-multiplied, in whole numbers. Picture 0 is followed by frames 0
        // and 1, picture 1 by 2 and 3, picture 2 by frame 4 alone.
        const auto &frame = streams.aac_frames[next_audio++];
        Mp4MuxPutSample(mux, track, frame.data(), static_cast<uint32_t>(frame.size()), 0,
                        kMp4SampleStartSync);
      }
    }
    // Inside the timed part, so finishing the file counts as muxing.
    Mp4MuxClose(mux);
    ours += std::chrono::duration<double>(Clock::now() - start).count();
  }
  // From here on, the average time of one mux, comparable with ffmpeg's single run.
  ours /= static_cast<double>(state.iterations());
  talk_base::TempFolder folder;
  const std::string input = folder.path() + "ours.mp4";
  file.Save(input);
  // Covers the whole ffmpeg process, including its start and its reading and writing of files,
  // while ours works in memory.
  const auto start = Clock::now();
  const bool copied =
      testing_media::RunFfmpeg("-i '" + input + "' -c copy '" + folder.path() + "copy.mp4'");
  const double ffmpeg = std::chrono::duration<double>(Clock::now() - start).count();
  // If ffmpeg fails, the counter is left out, as its time would mean nothing.
  if (copied)
    state.counters["ratio_vs_ffmpeg_copy"] = ffmpeg / ours;
  state.counters["bytes_per_second"] = static_cast<double>(file.bytes().size()) / ours;
}
BENCHMARK(BM_MuxPreEncodedStreams)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
