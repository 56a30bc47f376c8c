// Decoding speed of x264 baseline streams of camera-like detail and motion (CIF with four
// references and 720p at 3 Mbit/s, a fast pan and a turning zoom, made in the run), decoded from
// memory, as frames per second and as "vs_ffmpeg": ffmpeg's own single-threaded decode time of
// the same stream (-benchmark utime) over ours; 1 is ffmpeg's speed, above 1 faster. Both are
// CPU times, taken in alternating rounds, and the median round counts, so that a busy machine
// skews neither side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench/folder_until_exit.h"
#include "video/h264/decoder/detail_video.h"
#include "video/h264/decoder/sw_h264_decoder.h"
#include "video/h264/decoder/test_streams.h"

namespace {

struct Stream {
  std::vector<uint8_t> bytes;
  std::string path; // the stream as a file for ffmpeg, removed at exit
};

// ffmpeg's own user time for decoding the file single-threaded; 0 when it cannot be read.
double FfmpegSeconds(const std::string &path) {
  const std::string time = "ffmpeg -nostdin -benchmark -threads 1 -i " + path +
                           " -f null - 2>&1 | grep -o 'utime=[0-9.]*' | cut -d= -f2";
  FILE *ffmpeg = popen(time.c_str(), "r");
  if (!ffmpeg)
    return 0;
  char line[64] = {0};
  const double seconds = fgets(line, sizeof(line), ffmpeg) ? atof(line) : 0;
  pclose(ffmpeg);
  return seconds;
}

// Pipes the pictures into x264 one at a time, so that long 720p sources never sit in memory.
Stream MakeStream(int width, int height, int frames, CameraMotion motion,
                  const std::string &options) {
  Stream stream;
  const std::string dir = FolderUntilExit();
  if (dir.empty())
    return stream;
  const std::string path = dir + "/stream.264";
  const std::string encode = "x264 --quiet --profile baseline --preset fast --threads 1 " +
                             options + " --demuxer raw --input-csp i420 --input-res " +
                             std::to_string(width) + "x" + std::to_string(height) +
                             " --fps 25 -o " + path + " - >/dev/null 2>&1";
  FILE *x264 = popen(encode.c_str(), "w");
  if (!x264)
    return stream;
  const DetailVideo video(width, height, motion);
  for (int t = 0; t < frames; ++t) {
    const std::vector<uint8_t> frame = video.Frame(t);
    fwrite(frame.data(), 1, frame.size(), x264);
  }
  if (pclose(x264) != 0)
    return stream;
  FILE *file = fopen(path.c_str(), "rb");
  if (file) {
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
      stream.bytes.insert(stream.bytes.end(), buffer, buffer + n);
    fclose(file);
  }
  stream.path = path;
  return stream;
}

double ThreadCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

int DecodeOnce(std::vector<uint8_t> *scratch, const std::vector<uint8_t> &bytes) {
  *scratch = bytes; // the decoder rewrites its input
  SwH264DecoderInstance *decoder = nullptr;
  SwH264DecoderInit(&decoder, 0, 0);
  SwH264DecodeInput input = {scratch->data(), static_cast<uint32_t>(scratch->size()), 0, 0};
  SwH264OutputPicture picture;
  int pictures = 0;
  while (input.size > 0) {
    SwH264DecodeOutput output = {nullptr};
    if (SwH264DecoderDecode(decoder, &input, &output) < 0)
      break;
    while (SwH264DecoderNextPicture(decoder, &picture, 0) == 2)
      ++pictures;
    input.size -= static_cast<uint32_t>(output.next - input.data);
    input.data = output.next;
  }
  while (SwH264DecoderNextPicture(decoder, &picture, 1) == 2)
    ++pictures;
  SwH264DecoderRelease(decoder);
  return pictures;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Clip {
  int width;
  int height;
  int frames;
  CameraMotion motion;
  const char *x264Options;
};

// 720p at 3 Mbit/s; CIF with four reference pictures.
constexpr Clip kCifPan = {352, 288, 300, CameraMotion::kPan, "--ref 4 --bitrate 600"};
constexpr Clip kCifZoom = {352, 288, 300, CameraMotion::kZoom, "--ref 4 --bitrate 600"};
constexpr Clip kHdPan = {1280, 720, 200, CameraMotion::kPan, "--bitrate 3000"};
constexpr Clip kHdZoom = {1280, 720, 200, CameraMotion::kZoom, "--bitrate 3000"};

// Each iteration is one round: our decoding, then ffmpeg's of the same file. The ratio is the
// median of the rounds' ratios, so a burst of load on the machine moves one round, not the result.
void BM_Decode(benchmark::State &state, const Clip &clip) {
  if (!HaveStreamTools()) {
    state.SkipWithError("x264 or ffmpeg missing");
    return;
  }
  static std::vector<std::pair<const Clip *, Stream>> made;
  const Stream *stream = nullptr;
  for (const auto &entry : made)
    if (entry.first == &clip)
      stream = &entry.second;
  if (!stream) {
    made.emplace_back(
        &clip, MakeStream(clip.width, clip.height, clip.frames, clip.motion, clip.x264Options));
    stream = &made.back().second;
  }
  if (stream->bytes.empty()) {
    state.SkipWithError("x264 made no stream");
    return;
  }
  std::vector<uint8_t> scratch;
  std::vector<double> ours, ratios;
  int pictures = 0;
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    pictures = DecodeOnce(&scratch, stream->bytes);
    const double seconds = ThreadCpuSeconds() - start;
    ours.push_back(seconds);
    state.PauseTiming();
    const double theirs = FfmpegSeconds(stream->path);
    if (theirs > 0)
      ratios.push_back(theirs / seconds);
    state.ResumeTiming();
  }
  state.counters["fps"] = pictures / Median(ours);
  state.counters["kbps"] = stream->bytes.size() * 8.0 * 25 / clip.frames / 1000;
  if (!ratios.empty())
    state.counters["vs_ffmpeg"] = Median(ratios);
}

BENCHMARK_CAPTURE(BM_Decode, cif_pan, kCifPan)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_Decode, cif_zoom, kCifZoom)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_Decode, hd720_pan, kHdPan)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK_CAPTURE(BM_Decode, hd720_zoom, kHdZoom)->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace

BENCHMARK_MAIN();
