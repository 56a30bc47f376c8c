// The whole video loop at 720p VP8: the test-pattern camera, the sending engine (capture
// buffer, shared encoder, RTP), a simulated link, the receiving engine (RTP, jitter buffer,
// decoder, render stream) and its render callback, as process CPU time per rendered picture,
// against vpxenc + vpxdec alone (real time, one thread, CBR, the engine's encoder settings and
// the frame rate the engine got) on the same number of the same pattern's pictures in
// the same run. "cost_vs_libvpx" is our CPU time over theirs (1: libvpx's own work and nothing
// more); "latency_ms" the median capture-to-render time; "fps" the rate the camera gave.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/video_source/moving_pattern.h"
#include "video/engine/engine_pair_harness.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrameRate = 30; // asked of the camera and the codec
constexpr int kKbps = 2500;
constexpr int kPictures = 90;
// The shipped default for 720p, given to both encoders.
constexpr int kCpuUsed = -6;
// The rest of the engine's VP8 encoder settings, so that both encoders do the same work.
constexpr const char *kEngineVp8 =
    " --noise-sensitivity=2 --static-thresh=800 --max-intra-rate=300 --min-q=8 --max-q=56"
    " --undershoot-pct=100 --overshoot-pct=15 --buf-initial-sz=500 --buf-optimal-sz=600"
    " --buf-sz=1000 --error-resilient=1 --disable-kf";

double Seconds(const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

double ProcessCpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// User and system time of the command, from the children's usage around it; 0 on failure.
double CommandSeconds(const std::string &command) {
  rusage before, after;
  getrusage(RUSAGE_CHILDREN, &before);
  if (std::system(command.c_str()) != 0)
    return 0;
  getrusage(RUSAGE_CHILDREN, &after);
  return Seconds(after.ru_utime) - Seconds(before.ru_utime) + Seconds(after.ru_stime) -
         Seconds(before.ru_stime);
}

// vpxenc then vpxdec over the pattern's first pictures at the engine's frame rate; 0 when either
// fails.
double LibvpxSeconds(int pictures, int fps) {
  char folder[] = "/tmp/video_engine_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr)
    return 0;
  const std::string dir = folder;
  const int luma = kWidth * kHeight;
  std::vector<uint8_t> picture(luma * 3 / 2);
  if (FILE *raw = std::fopen((dir + "/source.yuv").c_str(), "wb")) {
    video_source::I420Planes planes;
    planes.y = picture.data();
    planes.u = picture.data() + luma;
    planes.v = picture.data() + luma + luma / 4;
    planes.y_stride = kWidth;
    planes.uv_stride = kWidth / 2;
    for (int i = 0; i < pictures; ++i) {
      video_source::DrawTestPattern(static_cast<uint32_t>(i), kWidth, kHeight, planes);
      std::fwrite(picture.data(), 1, picture.size(), raw);
    }
    std::fclose(raw);
  }
  const double encode = CommandSeconds(
      "vpxenc --codec=vp8 --i420 -w " + std::to_string(kWidth) + " -h " + std::to_string(kHeight) +
      " --fps=" + std::to_string(fps) + "/1 --rt --cpu-used=" + std::to_string(kCpuUsed) +
      " --threads=1 --end-usage=cbr --target-bitrate=" + std::to_string(kKbps) + kEngineVp8 +
      " -q --ivf -o " + dir + "/out.ivf " + dir + "/source.yuv >/dev/null 2>&1");
  const double decode =
      encode > 0
          ? CommandSeconds("vpxdec --codec=vp8 -t 1 --noblit " + dir + "/out.ivf >/dev/null 2>&1")
          : 0;
  std::system(("rm -rf " + dir).c_str());
  return encode > 0 && decode > 0 ? encode + decode : 0;
}

void BM_EngineLoop720p(benchmark::State &state) {
  double ours = 1e9, theirs = 1e9;
  int64_t latency = 0;
  uint32_t width = 0;
  int fps = 0;
  for (auto _ : state) {
    webrtc::test::EnginePair pair;
    pair.rendered().set_scoring(false);
    webrtc::test::EnginePair::Options options;
    options.width = kWidth;
    options.height = kHeight;
    options.frame_rate = kFrameRate;
    options.max_kbps = kKbps;
    options.complexity = kCpuUsed;
    std::string error;
    if (!pair.Start(options, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    // The first pictures wait in the render stream's start-up delay: count from the tenth.
    if (!pair.rendered().WaitFor(10, std::chrono::seconds(30))) {
      state.SkipWithError("no pictures rendered");
      return;
    }
    const double start = ProcessCpuSeconds();
    const auto started = std::chrono::steady_clock::now();
    const bool rendered = pair.rendered().WaitFor(10 + kPictures, std::chrono::seconds(60));
    const double spent = ProcessCpuSeconds() - start;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    pair.Stop();
    if (!rendered) {
      state.SkipWithError("the loop stalled");
      return;
    }
    ours = std::min(ours, spent / kPictures);
    std::vector<int64_t> latencies;
    for (const auto &picture : pair.rendered().pictures())
      latencies.push_back(picture.capture_to_render_ms);
    std::nth_element(latencies.begin(), latencies.begin() + latencies.size() / 2, latencies.end());
    latency = latencies[latencies.size() / 2];
    width = pair.rendered().pictures().back().width;
    state.PauseTiming();
    // The camera's 720p mode may run below the asked rate: libvpx gets the rate the engine got.
    fps = static_cast<int>(kPictures / seconds + 0.5);
    const double reference = LibvpxSeconds(kPictures, fps);
    if (reference > 0)
      theirs = std::min(theirs, reference / kPictures);
    state.ResumeTiming();
  }
  state.counters["cpu_ms_per_picture"] = ours * 1000;
  state.counters["latency_ms"] = static_cast<double>(latency);
  state.counters["rendered_width"] = width; // below 1280 when the encoder halved the size
  state.counters["fps"] = fps;
  if (theirs < 1e9)
    state.counters["cost_vs_libvpx"] = ours / theirs;
}
BENCHMARK(BM_EngineLoop720p)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
