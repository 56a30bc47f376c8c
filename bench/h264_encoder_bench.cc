// Our H.264 encoder against x264 (a black box) on the same lavfi sequences (testsrc2, CIF and
// 720p, made in the run): our frames per second and PSNR at speeds 3 and 9, and with four slices
// on four threads, each as a ratio to x264 --preset ultrafast --tune zerolatency --profile
// baseline at the bitrate we reached (--threads 1, or 4 for the slice runs). Both streams are
// decoded by ffmpeg and measured the same way; "fps_vs_x264" above 1 is faster than x264,
// "psnr_vs_x264" above 1 better. The camera runs do the same on camera-like detail and motion (a
// fast pan and a turning zoom over fine texture with sensor grain) at speed 3, and at speed 10,
// which like ultrafast neither refines vectors below a sample nor deblocks, in five interleaved
// rounds whose medians count, and also time four slices on four threads against one slice
// ("four_slices_vs_one", above 1 faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "video/h264/decoder/detail_video.h"
#include "video/h264/decoder/test_streams.h"
#include "video/h264/encoder/encoder_test_support.h"
#include "video/h264/encoder/sw_h264_encoder.h"
#include "video/h264/encoder/sw_h264_thread_pool.h"

namespace {

struct Sequence {
  int width;
  int height;
  int frames;
  std::vector<uint8_t> video;
};

const Sequence &Source(int width, int height, int frames) {
  static std::vector<Sequence> made;
  for (const Sequence &s : made)
    if (s.width == width && s.height == height)
      return s;
  made.push_back({width, height, frames, MakeLavfiVideo("testsrc2", width, height, frames)});
  return made.back();
}

const Sequence &CameraSource(int width, int height, CameraMotion motion, int frames) {
  static std::vector<std::pair<CameraMotion, Sequence>> made;
  for (const auto &each : made)
    if (each.first == motion && each.second.width == width && each.second.height == height)
      return each.second;
  const DetailVideo camera(width, height, motion);
  Sequence s{width, height, frames, {}};
  for (int t = 0; t < frames; ++t) {
    const std::vector<uint8_t> frame = camera.Frame(t);
    s.video.insert(s.video.end(), frame.begin(), frame.end());
  }
  made.emplace_back(motion, std::move(s));
  return made.back().second;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Result {
  double fps = 0;
  double psnr = 0;
  double kbps = 0;
};

// Codes the sequence once with our encoder; the time covers SwH264EncodeFrame only.
Result EncodeOurs(const Sequence &s, int speed, int slices, int kbps) {
  SwH264EncoderConfig config = {};
  config.width = s.width;
  config.height = s.height;
  config.layer_count = 1;
  config.key_interval = 250;
  SwH264ThreadPool *pool = nullptr;
  if (slices > 1) {
    pool = SwH264ThreadPoolCreate(slices);
    config.thread_count = slices;
    config.pool = pool;
    config.run_jobs = SwH264ThreadPoolRun;
  }
  size_t persistent_size = 0, scratch_size = 0;
  SwH264EncoderQuerySizes(&config, &persistent_size, &scratch_size);
  std::vector<uint8_t> persistent(persistent_size, 0);
  std::vector<uint8_t> scratch(scratch_size + 16, 0);
  uint8_t *aligned =
      scratch.data() + ((16 - reinterpret_cast<uintptr_t>(scratch.data()) % 16) % 16);
  SwH264EncoderInit(persistent.data(), &config);
  SwH264FrameParams params = {};
  params.speed = speed;
  params.target_bytes = kbps * 1000 / 8 / 25;
  const size_t frame = static_cast<size_t>(s.width) * s.height * 3 / 2;
  std::vector<uint8_t> stream, planes(frame);
  double seconds = 0;
  for (int i = 0; i < s.frames; ++i) {
    planes.assign(s.video.begin() + static_cast<long>(frame * i),
                  s.video.begin() + static_cast<long>(frame * (i + 1)));
    SwH264Picture picture = {{planes.data(), planes.data() + s.width * s.height,
                              planes.data() + s.width * s.height * 5 / 4},
                             {s.width, s.width / 2, s.width / 2}};
    const uint8_t *nal = nullptr;
    int32_t length = 0;
    const auto start = std::chrono::steady_clock::now();
    SwH264EncodeFrame(persistent.data(), aligned, &params, &picture, &nal, &length);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stream.insert(stream.end(), nal, nal + length);
  }
  if (pool)
    SwH264ThreadPoolDestroy(pool, slices);
  Result r;
  r.fps = s.frames / seconds;
  r.kbps = stream.size() * 8.0 * 25 / s.frames / 1000;
  r.psnr = Psnr(s.video, DecodeWithFfmpeg(stream));
  return r;
}

// x264 at a bitrate: its own fps report, and the PSNR of ffmpeg's decoding of its stream.
Result EncodeX264(const Sequence &s, double kbps, int threads) {
  char folder[] = "/tmp/h264_enc_bench_XXXXXX";
  Result r;
  if (!mkdtemp(folder))
    return r;
  const std::string dir = folder;
  {
    FILE *f = fopen((dir + "/in.yuv").c_str(), "wb");
    fwrite(s.video.data(), 1, s.video.size(), f);
    fclose(f);
  }
  const std::string command =
      "x264 --preset ultrafast --tune zerolatency --profile baseline --threads " +
      std::to_string(threads) + " --bitrate " + std::to_string(static_cast<int>(kbps)) +
      " --demuxer raw --input-csp i420 --input-res " + std::to_string(s.width) + "x" +
      std::to_string(s.height) + " --fps 25 -o " + dir + "/out.264 " + dir +
      "/in.yuv 2>&1 | grep -o 'encoded [0-9]* frames, [0-9.]* fps' | grep -o '[0-9.]* fps'";
  FILE *x264 = popen(command.c_str(), "r");
  char line[64] = {0};
  if (x264 && fgets(line, sizeof(line), x264))
    r.fps = atof(line);
  if (x264)
    pclose(x264);
  FILE *in = fopen((dir + "/out.264").c_str(), "rb");
  std::vector<uint8_t> stream;
  if (in) {
    int c;
    while ((c = fgetc(in)) != EOF)
      stream.push_back(static_cast<uint8_t>(c));
    fclose(in);
  }
  r.kbps = stream.size() * 8.0 * 25 / s.frames / 1000;
  r.psnr = Psnr(s.video, DecodeWithFfmpeg(stream));
  std::system(("rm -rf " + dir).c_str());
  return r;
}

void BM_Encoder(benchmark::State &state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const int speed = static_cast<int>(state.range(2)), slices = static_cast<int>(state.range(3));
  const Sequence &s = Source(width, height, width > 352 ? 30 : 60);
  if (s.video.empty()) {
    state.SkipWithError("ffmpeg made no lavfi sequence");
    return;
  }
  // About 500 kbit/s for CIF and 4.6 Mbit/s for 720p: below the rates where QP 10, the lowest the
  // encoder uses, would cap its quality.
  const int kbps = width * height / 200;
  Result ours;
  for (auto _ : state) {
    ours = EncodeOurs(s, speed, slices, kbps);
    state.SetIterationTime(s.frames / ours.fps);
  }
  const Result x264 = EncodeX264(s, ours.kbps, slices > 1 ? 4 : 1);
  state.counters["fps"] = ours.fps;
  state.counters["psnr"] = ours.psnr;
  state.counters["kbps"] = ours.kbps;
  state.counters["fps_vs_x264"] = x264.fps > 0 ? ours.fps / x264.fps : 0;
  state.counters["psnr_vs_x264"] = x264.psnr > 0 ? ours.psnr / x264.psnr : 0;
  state.counters["x264_kbps"] = x264.kbps;
}

void BM_EncoderCamera(benchmark::State &state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const CameraMotion motion = static_cast<CameraMotion>(state.range(2));
  const int speed = static_cast<int>(state.range(3));
  const Sequence &s = CameraSource(width, height, motion, width > 352 ? 40 : 100);
  const int kbps = width * height / 200;
  std::vector<double> vs_x264, psnr_vs_x264, four_vs_one;
  Result one;
  for (auto _ : state) {
    for (int round = 0; round < 5; ++round) {
      one = EncodeOurs(s, speed, 1, kbps);
      const Result x264 = EncodeX264(s, one.kbps, 1);
      const Result four = EncodeOurs(s, speed, 4, kbps);
      vs_x264.push_back(x264.fps > 0 ? one.fps / x264.fps : 0);
      psnr_vs_x264.push_back(x264.psnr > 0 ? one.psnr / x264.psnr : 0);
      four_vs_one.push_back(four.fps / one.fps);
    }
    state.SetIterationTime(s.frames / one.fps);
  }
  state.SetLabel(motion == CameraMotion::kPan ? "pan" : "zoom");
  state.counters["fps"] = one.fps;
  state.counters["psnr"] = one.psnr;
  state.counters["kbps"] = one.kbps;
  state.counters["fps_vs_x264"] = Median(vs_x264);
  state.counters["psnr_vs_x264"] = Median(psnr_vs_x264);
  state.counters["four_slices_vs_one"] = Median(four_vs_one);
}

BENCHMARK(BM_Encoder)
    ->ArgNames({"width", "height", "speed", "slices"})
    ->Args({352, 288, 3, 1})
    ->Args({352, 288, 9, 1})
    ->Args({1280, 720, 3, 1})
    ->Args({1280, 720, 9, 1})
    ->Args({1280, 720, 3, 4})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_EncoderCamera)
    ->ArgNames({"width", "height", "motion", "speed"})
    ->Args({352, 288, static_cast<int>(CameraMotion::kPan), 3})
    ->Args({352, 288, static_cast<int>(CameraMotion::kZoom), 3})
    ->Args({1280, 720, static_cast<int>(CameraMotion::kPan), 3})
    ->Args({1280, 720, static_cast<int>(CameraMotion::kZoom), 3})
    ->Args({1280, 720, static_cast<int>(CameraMotion::kPan), 10})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
