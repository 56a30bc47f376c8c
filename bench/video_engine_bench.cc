// The whole video loop at 720p VP8: the test-pattern camera, the sending engine (capture
// buffer, shared encoder, RTP), a simulated link, the receiving engine (RTP, jitter buffer,
// decoder, render stream) and its render callback, as process CPU time per rendered picture,
// against vpxenc + vpxdec alone (real time, one thread, CBR, the engine's encoder settings and
// the frame rate the engine got) on the same number of the same pattern's pictures in
// the same run. "cost_vs_libvpx" is our CPU time over theirs when they read whole files as fast
// as they can; "cost_vs_paced_libvpx" over theirs when they are handed one picture (one
// encoded frame) per frame interval through a pipe, as the camera and the network hand them to
// the engine: a coder that waits between pictures finds its caches cold (on a shared host the
// same libvpx calls then cost up to twice as much). 1: libvpx's own work and nothing more.
// "latency_ms" is the median capture-to-render time; "fps" the rate the camera gave.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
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

// The children's user and system time so far.
double ChildrenSeconds() {
  rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// User and system time of the command; 0 on failure.
double CommandSeconds(const std::string &command) {
  const double before = ChildrenSeconds();
  if (std::system(command.c_str()) != 0)
    return 0;
  return ChildrenSeconds() - before;
}

struct Span {
  const uint8_t *data;
  size_t size;
};

// User and system time of the command, fed `spans` on its standard input one per `interval`;
// 0 on failure.
double PacedCommandSeconds(const std::string &command, const std::vector<Span> &spans,
                           std::chrono::microseconds interval) {
  std::signal(SIGPIPE, SIG_IGN); // a command that fails is reported by its status
  const double before = ChildrenSeconds();
  FILE *pipe = popen(("exec " + command).c_str(), "w");
  if (pipe == nullptr)
    return 0;
  // A picture in one or two writes, so the reader wakes about once per picture as well.
  fcntl(fileno(pipe), F_SETPIPE_SZ, 1 << 20);
  bool written = true;
  auto due = std::chrono::steady_clock::now();
  for (const Span &span : spans) {
    std::this_thread::sleep_until(due);
    due += interval;
    written = written && std::fwrite(span.data, 1, span.size, pipe) == span.size &&
              std::fflush(pipe) == 0;
  }
  const bool exited = pclose(pipe) == 0;
  return written && exited ? ChildrenSeconds() - before : 0;
}

std::vector<uint8_t> ReadFile(const std::string &path) {
  std::vector<uint8_t> bytes;
  if (FILE *file = std::fopen(path.c_str(), "rb")) {
    uint8_t block[65536];
    for (size_t got; (got = std::fread(block, 1, sizeof(block), file)) > 0;)
      bytes.insert(bytes.end(), block, block + got);
    std::fclose(file);
  }
  return bytes;
}

// An IVF file as its 32-byte file header with the first frame, then one span per frame
// (12-byte frame header and payload); empty when the file is cut short.
std::vector<Span> IvfFrames(const std::vector<uint8_t> &ivf) {
  constexpr size_t kFileHeader = 32;
  constexpr size_t kFrameHeader = 12;
  std::vector<Span> frames;
  size_t at = kFileHeader;
  while (at + kFrameHeader <= ivf.size()) {
    const size_t payload =
        ivf[at] | ivf[at + 1] << 8 | ivf[at + 2] << 16 | static_cast<size_t>(ivf[at + 3]) << 24;
    const size_t end = at + kFrameHeader + payload;
    if (end > ivf.size())
      return {};
    const size_t start = frames.empty() ? 0 : at;
    frames.push_back({ivf.data() + start, end - start});
    at = end;
  }
  return at == ivf.size() ? frames : std::vector<Span>{};
}

struct LibvpxSeconds {
  double from_files = 0; // 0 when a command failed
  double paced = 0;
};

// vpxenc then vpxdec over the pattern's first pictures at the engine's frame rate, once from
// files and once paced.
LibvpxSeconds MeasureLibvpx(int pictures, int fps) {
  LibvpxSeconds result;
  char folder[] = "/tmp/video_engine_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr)
    return result;
  const std::string dir = folder;
  const size_t luma = kWidth * kHeight;
  const size_t picture_size = luma * 3 / 2;
  std::vector<uint8_t> source(picture_size * pictures);
  std::vector<Span> source_pictures;
  for (int i = 0; i < pictures; ++i) {
    uint8_t *picture = source.data() + picture_size * i;
    video_source::I420Planes planes;
    planes.y = picture;
    planes.u = picture + luma;
    planes.v = picture + luma + luma / 4;
    planes.y_stride = kWidth;
    planes.uv_stride = kWidth / 2;
    video_source::DrawTestPattern(static_cast<uint32_t>(i), kWidth, kHeight, planes);
    source_pictures.push_back({picture, picture_size});
  }
  if (FILE *raw = std::fopen((dir + "/source.yuv").c_str(), "wb")) {
    std::fwrite(source.data(), 1, source.size(), raw);
    std::fclose(raw);
  }
  const std::string encoder =
      "vpxenc --codec=vp8 --i420 -w " + std::to_string(kWidth) + " -h " + std::to_string(kHeight) +
      " --fps=" + std::to_string(fps) + "/1 --rt --cpu-used=" + std::to_string(kCpuUsed) +
      " --threads=1 --end-usage=cbr --target-bitrate=" + std::to_string(kKbps) + kEngineVp8 +
      " -q --ivf -o ";
  const std::string decoder = "vpxdec --codec=vp8 -t 1 --noblit ";
  const std::string quiet = " >/dev/null 2>&1";
  const double encode = CommandSeconds(encoder + dir + "/out.ivf " + dir + "/source.yuv" + quiet);
  const double decode = encode > 0 ? CommandSeconds(decoder + dir + "/out.ivf" + quiet) : 0;
  if (encode > 0 && decode > 0)
    result.from_files = encode + decode;

  const auto interval = std::chrono::microseconds(1000000 / fps);
  const double paced_encode =
      PacedCommandSeconds(encoder + dir + "/paced.ivf -" + quiet, source_pictures, interval);
  const std::vector<uint8_t> encoded = ReadFile(dir + "/paced.ivf");
  const std::vector<Span> frames = IvfFrames(encoded);
  const double paced_decode = paced_encode > 0 && !frames.empty()
                                  ? PacedCommandSeconds(decoder + "-" + quiet, frames, interval)
                                  : 0;
  if (paced_encode > 0 && paced_decode > 0)
    result.paced = paced_encode + paced_decode;
  std::system(("rm -rf " + dir).c_str());
  return result;
}

void BM_EngineLoop720p(benchmark::State &state) {
  double ours = 1e9, theirs = 1e9, theirs_paced = 1e9;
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
    const LibvpxSeconds reference = MeasureLibvpx(kPictures, fps);
    if (reference.from_files > 0)
      theirs = std::min(theirs, reference.from_files / kPictures);
    if (reference.paced > 0)
      theirs_paced = std::min(theirs_paced, reference.paced / kPictures);
    state.ResumeTiming();
  }
  state.counters["cpu_ms_per_picture"] = ours * 1000;
  state.counters["latency_ms"] = static_cast<double>(latency);
  state.counters["rendered_width"] = width; // below 1280 when the encoder halved the size
  state.counters["fps"] = fps;
  if (theirs < 1e9)
    state.counters["cost_vs_libvpx"] = ours / theirs;
  if (theirs_paced < 1e9)
    state.counters["cost_vs_paced_libvpx"] = ours / theirs_paced;
}
BENCHMARK(BM_EngineLoop720p)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
