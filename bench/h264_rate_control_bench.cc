// How closely our H.264 encoder holds its target rate on content that is hard to hold (textures
// that change every picture, a fast pan, ffmpeg's cellauto source) and on easy content, at
// 500 kbit/s CIF and 2 Mbit/s 720p, 25 pictures per second, five seconds each, each random
// content drawn three times (one picture coded a step apart can send a clip down another path,
// so one draw alone says little): once as the encoder benchmark codes (buffer control off,
// QP 10..51) and once with the engine's settings (the encoder driver and H.264 wrapper: buffer
// control on, QP 16..36, reference refreshes).
// Printed per run: the whole rate over the target ("rate"), the lowest and highest 1 s window
// after the first second ("window_low", "window_high"), the key frame and the largest picture
// after it in per-picture budgets ("key_budgets", "peak_budgets": with the engine's settings the
// largest is the reference refresh from the key frame's slot 3 s in) and the PSNR of ffmpeg's
// decoding; and the same for x264 --preset ultrafast --tune zerolatency --profile baseline
// --bitrate at the same target (a black box), with our PSNR over its ("psnr_vs_x264").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/thread.h"
#include "video/coding/generic_encoder.h"
#include "video/h264/decoder/test_streams.h"
#include "video/h264/encoder/encoder_test_support.h"
#include "video/h264/encoder/texture_clips.h"

namespace {

constexpr int kFps = 25;
constexpr int kFrames = 5 * kFps;

enum Content { kAutomaton, kNoise, kPan, kEasy, kCellauto };
enum Mode { kBufferOff, kEngine };

struct Clip {
  int content;
  int width;
  int height;
  int variant;
  std::vector<uint8_t> video;
};

const Clip &ClipOf(int content, int width, int height, int variant) {
  static std::vector<Clip> made;
  for (const Clip &c : made)
    if (c.content == content && c.width == width && c.variant == variant)
      return c;
  Clip clip{content, width, height, variant, {}};
  if (content == kCellauto)
    clip.video = MakeLavfiVideo("cellauto=random_seed=" + std::to_string(variant + 1), width,
                                height, kFrames);
  else
    clip.video = MakeTextureClip(static_cast<TextureKind>(content), width, height, kFrames,
                                 static_cast<uint32_t>(variant));
  made.push_back(std::move(clip));
  return made.back();
}

size_t FrameBytes(const Clip &clip) {
  return static_cast<size_t>(clip.width) * clip.height * 3 / 2;
}

struct Coded {
  std::vector<uint8_t> stream;
  std::vector<int64_t> sizes; // bytes per picture
};

Coded EncodeBufferOff(const Clip &clip, int kbps) {
  SwH264EncoderConfig config = {};
  config.width = clip.width;
  config.height = clip.height;
  config.layer_count = 1;
  config.key_interval = 250;
  TestEncoder encoder(config);
  SwH264FrameParams params = {};
  params.speed = 3;
  params.target_bytes = kbps * 1000 / 8 / kFps;
  Coded coded;
  for (int i = 0; i < kFrames && encoder.ok(); ++i) {
    if (encoder.Encode(clip.video, i, params) != 0)
      break;
    coded.sizes.push_back(static_cast<int64_t>(encoder.last_output().size()));
  }
  coded.stream = encoder.stream();
  return coded;
}

class Collector : public webrtc::GenericEncoderObserver {
public:
  void OnEncodedFrame(const webrtc::EncodedFrameInfo &, const webrtc::EncodedImage &,
                      const uint8_t *data, size_t length,
                      const webrtc::RTPFragmentationHeader *) override {
    coded.stream.insert(coded.stream.end(), data, data + length);
    coded.sizes.push_back(static_cast<int64_t>(length));
  }
  Coded coded;
};

// The engine's send path below the media optimisation: the driver on this thread with the
// parameters the shared video encoder gives it at a steady target equal to its maximum.
Coded EncodeEngine(const Clip &clip, int kbps) {
  talk_base::AutoThread encoder_thread;
  Collector collector;
  webrtc::VCMGenericEncoder driver(&collector, &encoder_thread, false, false, 0);
  driver.Start();
  webrtc::VideoEncodeParams params;
  params.codec_type = webrtc::kVideoCodecH264;
  params.width = clip.width;
  params.height = clip.height;
  params.max_frame_rate = kFps;
  params.max_bit_rate = kbps;
  params.complexity = -6;
  params.target_bit_rate = kbps;
  params.frame_rate = kFps;
  params.speed = -6;
  const size_t bytes = FrameBytes(clip);
  for (int i = 0; i < kFrames; ++i) {
    webrtc::VideoFrame frame(webrtc::kVideoI420);
    frame.VerifyAndAllocate(static_cast<uint32_t>(bytes));
    frame.SetLength(static_cast<uint32_t>(bytes));
    std::copy_n(clip.video.begin() + static_cast<long>(bytes * i), bytes, frame.buffer);
    frame.width = static_cast<uint32_t>(clip.width);
    frame.height = static_cast<uint32_t>(clip.height);
    frame.time_ms = static_cast<uint32_t>(i * 1000 / kFps);
    frame.timestamp = static_cast<uint32_t>(90000 + i * 90000 / kFps);
    driver.Encode(params, &frame);
  }
  driver.Stop();
  return collector.coded;
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Coded EncodeX264(const Clip &clip, int kbps) {
  char folder[] = "/tmp/h264_rate_bench_XXXXXX";
  Coded coded;
  if (!mkdtemp(folder))
    return coded;
  const std::string dir = folder;
  {
    std::ofstream out(dir + "/in.yuv", std::ios::binary);
    out.write(reinterpret_cast<const char *>(clip.video.data()),
              static_cast<std::streamsize>(clip.video.size()));
  }
  const std::string command =
      "x264 --quiet --preset ultrafast --tune zerolatency --profile baseline --threads 1 "
      "--bitrate " +
      std::to_string(kbps) + " --demuxer raw --input-csp i420 --input-res " +
      std::to_string(clip.width) + "x" + std::to_string(clip.height) + " --fps " +
      std::to_string(kFps) + " -o " + dir + "/out.264 " + dir + "/in.yuv 2>/dev/null";
  if (std::system(command.c_str()) == 0) {
    const std::string stream = ReadFile(dir + "/out.264");
    coded.stream.assign(stream.begin(), stream.end());
  }
  std::system(("rm -rf " + dir).c_str());
  // One slice per picture: each slice closes a picture, with the units in front of it.
  int64_t pending = 0;
  for (const std::vector<uint8_t> &unit : SplitNalUnits(coded.stream)) {
    pending += static_cast<int64_t>(unit.size());
    // The header byte follows a three- or a four-byte start code.
    const size_t header = unit.size() > 2 && unit[2] == 1 ? 3 : 4;
    const int type = unit.size() > header ? unit[header] & 0x1F : 0;
    if (type == 1 || type == 5) {
      coded.sizes.push_back(pending);
      pending = 0;
    }
  }
  return coded;
}

struct Figures {
  double rate = 0;
  double window_low = 0;
  double window_high = 0;
  double key_budgets = 0;
  double peak_budgets = 0;
  double psnr = 0;
};

Figures Measure(const Coded &coded, const Clip &clip, int kbps) {
  Figures f;
  if (coded.sizes.size() != static_cast<size_t>(kFrames))
    return f;
  const double budget = kbps * 1000.0 / 8 / kFps;
  int64_t total = 0;
  for (int64_t size : coded.sizes)
    total += size;
  f.rate = static_cast<double>(total) / (budget * kFrames);
  f.key_budgets = static_cast<double>(coded.sizes[0]) / budget;
  f.peak_budgets =
      static_cast<double>(*std::max_element(coded.sizes.begin() + 1, coded.sizes.end())) / budget;
  f.window_low = 1e9;
  for (int start = kFps; start + kFps <= kFrames; ++start) {
    int64_t window = 0;
    for (int i = start; i < start + kFps; ++i)
      window += coded.sizes[static_cast<size_t>(i)];
    const double ratio = static_cast<double>(window) / (budget * kFps);
    f.window_low = std::min(f.window_low, ratio);
    f.window_high = std::max(f.window_high, ratio);
  }
  f.psnr = Psnr(clip.video, DecodeWithFfmpeg(coded.stream));
  return f;
}

void BM_RateControl(benchmark::State &state) {
  const int content = static_cast<int>(state.range(0));
  const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
  const int mode = static_cast<int>(state.range(3));
  const int variant = static_cast<int>(state.range(4));
  const int kbps = width > 352 ? 2000 : 500;
  const Clip &clip = ClipOf(content, width, height, variant);
  if (clip.video.size() != FrameBytes(clip) * kFrames) {
    state.SkipWithError("no clip (ffmpeg made no lavfi sequence)");
    return;
  }
  Coded ours;
  for (auto _ : state)
    ours = mode == kEngine ? EncodeEngine(clip, kbps) : EncodeBufferOff(clip, kbps);
  const Figures mine = Measure(ours, clip, kbps);
  const Figures x264 = Measure(EncodeX264(clip, kbps), clip, kbps);
  state.SetLabel(std::string(content == kCellauto
                                 ? "cellauto"
                                 : TextureKindName(static_cast<TextureKind>(content))) +
                 (mode == kEngine ? " engine" : " buffer off"));
  state.counters["rate"] = mine.rate;
  state.counters["window_low"] = mine.window_low;
  state.counters["window_high"] = mine.window_high;
  state.counters["key_budgets"] = mine.key_budgets;
  state.counters["peak_budgets"] = mine.peak_budgets;
  state.counters["psnr"] = mine.psnr;
  state.counters["x264_rate"] = x264.rate;
  state.counters["x264_win_low"] = x264.window_low;
  state.counters["x264_win_high"] = x264.window_high;
  state.counters["x264_key_budgets"] = x264.key_budgets;
  state.counters["x264_peak_budgets"] = x264.peak_budgets;
  state.counters["psnr_vs_x264"] = x264.psnr > 0 ? mine.psnr / x264.psnr : 0;
}

void Cases(benchmark::internal::Benchmark *b) {
  const struct { int width, height; } sizes[] = {{352, 288}, {1280, 720}};
  for (int mode : {kBufferOff, kEngine})
    for (int content : {kAutomaton, kNoise, kPan, kCellauto, kEasy})
      for (const auto &size : sizes)
        for (int variant = 0; variant < (content == kEasy ? 1 : 3); ++variant)
          b->Args({content, size.width, size.height, mode, variant});
}

BENCHMARK(BM_RateControl)
    ->ArgNames({"content", "width", "height", "engine", "variant"})
    ->Apply(Cases)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
