// Decoding speed of x264 baseline streams (CIF and 720p, made in the run), decoded from memory,
// as frames per second and as "vs_ffmpeg": ffmpeg's own single-threaded decode time of the same
// stream (-benchmark utime) over ours; 1 is ffmpeg's speed, above 1 faster. Both are CPU times,
// taken in turns and the fastest of each kept, so that a busy machine skews neither side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "video/h264/decoder/sw_h264_decoder.h"
#include "video/h264/decoder/test_streams.h"

namespace {

struct Stream {
  std::vector<uint8_t> bytes;
  std::string path; // the stream as a file for ffmpeg, removed at exit
};

std::vector<std::string> &FoldersToRemove() {
  static std::vector<std::string> folders;
  return folders;
}

void RemoveFolders() {
  for (const std::string &folder : FoldersToRemove())
    std::system(("rm -rf " + folder).c_str());
}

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

// Pipes the synthetic picture into x264 frame by frame, so that long 720p sources never sit in
// memory.
Stream MakeStream(int width, int height, int frames) {
  Stream stream;
  char dir[] = "/tmp/h264_bench_XXXXXX";
  if (!mkdtemp(dir))
    return stream;
  const std::string path = std::string(dir) + "/stream.264";
  const std::string encode = "x264 --quiet --profile baseline --preset fast --threads 1 "
                             "--bitrate " +
                             std::to_string(width * height / 100) +
                             " --demuxer raw --input-csp i420 --input-res " +
                             std::to_string(width) + "x" + std::to_string(height) +
                             " --fps 25 -o " + path + " - >/dev/null 2>&1";
  FILE *x264 = popen(encode.c_str(), "w");
  if (!x264)
    return stream;
  for (int t = 0; t < frames; ++t) {
    // One frame at a time from the same generator, shifted in time by its variant.
    const std::vector<uint8_t> frame = MakeSourceVideo(width, height, 1, t);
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
  if (FoldersToRemove().empty())
    atexit(RemoveFolders);
  FoldersToRemove().push_back(dir);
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

void BM_Decode(benchmark::State &state, int width, int height, int frames) {
  if (!HaveStreamTools()) {
    state.SkipWithError("x264 or ffmpeg missing");
    return;
  }
  static std::vector<Stream> cache(2);
  Stream &stream = cache[width > 400 ? 1 : 0];
  if (stream.bytes.empty())
    stream = MakeStream(width, height, frames);
  std::vector<uint8_t> scratch;
  double ours = 1e9;
  double ffmpeg = 1e9;
  int pictures = 0;
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    pictures = DecodeOnce(&scratch, stream.bytes);
    ours = std::min(ours, ThreadCpuSeconds() - start);
    state.PauseTiming();
    const double theirs = FfmpegSeconds(stream.path);
    if (theirs > 0)
      ffmpeg = std::min(ffmpeg, theirs);
    state.ResumeTiming();
  }
  state.counters["fps"] = pictures / ours;
  if (ffmpeg < 1e9)
    state.counters["vs_ffmpeg"] = ffmpeg / ours;
}

BENCHMARK_CAPTURE(BM_Decode, cif, 352, 288, 300)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK_CAPTURE(BM_Decode, hd720, 1280, 720, 200)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
