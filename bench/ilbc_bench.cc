// Speed of our iLBC codec. The decoder, enhancer on as the engine runs it, against ffmpeg's own
// (fixed-point, enhancer-less) "ilbc" decoder on the same stored minute of speech-like audio,
// single thread, user CPU time of the decoding alone on both sides (ffmpeg's -benchmark utime):
// "vs_ffmpeg" is ffmpeg's time over ours (1 or more: as fast). The encoder as its share of real
// time. Both frame lengths.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/codecs/ilbc/ilbc_interface.h"
#include "testing/ffmpeg_tool.h"
#include "testing/temp_folder.h"
#include "testing/test_signals.h"

namespace {

// At 8 kHz this gives 480000 samples, which is 3000 frames of 20 ms or 2000 of 30 ms.
constexpr double kSeconds = 60;

// User time of this process alone, across its threads. RUSAGE_SELF leaves out child processes, so
// the ffmpeg run started through popen never counts as ours.
double UserCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
}

int FrameSamples(int frame_ms) { return frame_ms * 8; }
// A length other than 20 is taken as 30 ms.
int FrameBytes(int frame_ms) {
  return frame_ms == 20 ? webrtc::kIlbc20MsFrameBytes : webrtc::kIlbc30MsFrameBytes;
}

std::vector<uint8_t> EncodeSpeech(int frame_ms) {
  const std::vector<int16_t> input =
      webrtc::test::MakeSignal(webrtc::test::Talker(9000), 8000, kSeconds);
  std::unique_ptr<webrtc::IlbcEncInst, void (*)(webrtc::IlbcEncInst *)> encoder(
      webrtc::Ilbc_CreateEnc(), webrtc::Ilbc_FreeEnc);
  webrtc::Ilbc_EncoderInit(encoder.get(), static_cast<int16_t>(frame_ms));
  const int samples = FrameSamples(frame_ms);
  // Frames lie back to back with no headers, so frame f starts at f * FrameBytes. The integer
  // division drops a last partial frame of input.
  std::vector<uint8_t> stream(input.size() / samples * FrameBytes(frame_ms));
  for (size_t f = 0; f < input.size() / samples; ++f)
    webrtc::Ilbc_Encode(encoder.get(), input.data() + f * samples, static_cast<int16_t>(samples),
                        stream.data() + f * FrameBytes(frame_ms));
  return stream;
}

// ffmpeg's user CPU seconds for decoding the stored stream at `path`, or -1.
double FfmpegDecodeSeconds(const std::string &path) {
  // ffmpeg prints its benchmark line on stderr, while popen reads only stdout, hence the 2>&1.
  const std::string command =
      "ffmpeg -nostdin -hide_banner -benchmark -threads 1 -f ilbc -i '" + path + "' -f null - 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return -1;
  double seconds = -1;
  char line[512];
  // Reads on to the end even after a match, so that ffmpeg never writes into a closed pipe and its
  // exit status stays meaningful.
  while (std::fgets(line, sizeof(line), pipe) != nullptr) {
    const char *at = std::strstr(line, "utime=");
    // Skips the six characters of "utime="; atof then stops at the unit, so "utime=0.250s" gives
    // 0.25.
    if (at != nullptr)
      seconds = std::atof(at + 6);
  }
  // A failed exit gives -1 even if a time was read, and a good exit without a time line leaves
  // seconds at -1 too.
  return pclose(pipe) == 0 ? seconds : -1;
}

void BM_IlbcDecoderVsFfmpeg(benchmark::State &state) {
  const int frame_ms = static_cast<int>(state.range(0));
  if (!testing_media::FfmpegAvailable()) {
    state.SkipWithError("ffmpeg is missing");
    return;
  }
  talk_base::TempFolder folder;
  const std::vector<uint8_t> stream = EncodeSpeech(frame_ms);
  const std::string name = "speech" + std::to_string(frame_ms) + ".lbc";
  // ffmpeg's demuxer learns the frame length from this first line, "#!iLBC20" or "#!iLBC30"; the
  // bare frames follow it.
  if (!folder.WriteFile(name, "#!iLBC" + std::to_string(frame_ms) + "\n" +
                                  std::string(stream.begin(), stream.end()))) {
    state.SkipWithError("no temporary file");
    return;
  }
  const int bytes = FrameBytes(frame_ms);
  const size_t frames = stream.size() / bytes;
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    // Both times are overwritten in each iteration, so the counters describe the last one.
    theirs = FfmpegDecodeSeconds(folder.path() + name);
    if (theirs < 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
    // A fresh decoder for each iteration starts from the same state as ffmpeg's, and its creation
    // stays outside the measured time.
    std::unique_ptr<webrtc::IlbcDecInst, void (*)(webrtc::IlbcDecInst *)> decoder(
        webrtc::Ilbc_CreateDec(), webrtc::Ilbc_FreeDec);
    webrtc::Ilbc_DecoderInit(decoder.get(), static_cast<int16_t>(frame_ms));
    // Sized for the longer frame, so it holds a 20 ms frame as well.
    int16_t samples[webrtc::kIlbc30MsFrameSamples];
    int16_t speech_type;
    const double start = UserCpuSeconds();
    for (size_t f = 0; f < frames; ++f)
      webrtc::Ilbc_Decode(decoder.get(), stream.data() + f * bytes, static_cast<int16_t>(bytes),
                          samples, &speech_type);
    benchmark::DoNotOptimize(samples[0]);
    ours = UserCpuSeconds() - start;
  }
  state.counters["ours_us_per_frame"] = ours * 1e6 / frames;
  state.counters["ffmpeg_us_per_frame"] = theirs * 1e6 / frames;
  // The guard avoids a division by zero should the CPU clock not advance during the decoding.
  state.counters["vs_ffmpeg"] = ours > 0 ? theirs / ours : 0;
}
BENCHMARK(BM_IlbcDecoderVsFfmpeg)->Arg(20)->Arg(30)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_IlbcEncoder(benchmark::State &state) {
  const int frame_ms = static_cast<int>(state.range(0));
  // These 10 seconds are also the divisor of real_time_share below; change both together.
  const std::vector<int16_t> input = webrtc::test::MakeSignal(webrtc::test::Talker(9000), 8000, 10);
  const int samples = FrameSamples(frame_ms);
  std::unique_ptr<webrtc::IlbcEncInst, void (*)(webrtc::IlbcEncInst *)> encoder(
      webrtc::Ilbc_CreateEnc(), webrtc::Ilbc_FreeEnc);
  webrtc::Ilbc_EncoderInit(encoder.get(), static_cast<int16_t>(frame_ms));
  uint8_t payload[webrtc::kIlbc30MsFrameBytes];
  double seconds = 0;
  for (auto _ : state) {
    const double start = UserCpuSeconds();
    // Here f counts samples, not frames. With 30 ms frames, 80000 samples make 333 frames and the
    // last 80 samples are left out.
    for (size_t f = 0; f + samples <= input.size(); f += samples)
      webrtc::Ilbc_Encode(encoder.get(), input.data() + f, static_cast<int16_t>(samples), payload);
    benchmark::DoNotOptimize(payload[0]);
    seconds = UserCpuSeconds() - start;
  }
  // From the last iteration: 0.05 s of CPU time would give 0.005.
  state.counters["real_time_share"] = seconds / 10;
}
BENCHMARK(BM_IlbcEncoder)->Arg(20)->Arg(30)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
