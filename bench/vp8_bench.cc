// VP8 speed at CIF and 720p: encoding through the encoder driver and our libvpx wrapper (real
// time, one thread, CBR, cpu-used -6, the wrapper's rate control, denoiser and static threshold)
// against vpxenc with the same settings on the same raw
// pictures, and decoding through the stream decoder (jitter buffer, decoder driver, wrapper)
// against single-threaded vpxdec on the same IVF file. "vs_vpxenc" and "vs_vpxdec" are their
// CPU time over ours (1: as fast, above 1 faster); the fastest run of each side is kept.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "base/thread.h"
#include "bench/folder_until_exit.h"
#include "testing/test_pattern.h"
#include "video/coding/generic_encoder.h"
#include "video/coding/video_stream_decoder.h"

namespace {

using webrtc::VideoFrame;

// Runs a 60-picture clip through our encoder or decoder, then the same clip through a command-line
// peer, and reports the ratio of the two CPU times. Prepared builds the pictures and the raw file
// once per case and shares them between the encode and decode benchmarks. EncodeOnce turns the
// pictures into frames in memory; BM_Vp8Decode makes its own input with it, so it doesn't depend
// on the encode benchmark having run. DecodeOnce cuts those frames into packets for the stream
// decoder. Our side is timed on the calling thread's CPU clock, the peer's through the usage of
// finished child processes.
constexpr int kFrames = 60;

double ThreadCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// User and system time of the command, from the children's usage around it; 0 on failure.
double CommandSeconds(const std::string &command) {
  rusage before, after;
  getrusage(RUSAGE_CHILDREN, &before);
  if (std::system(command.c_str()) != 0)
    return 0;
  getrusage(RUSAGE_CHILDREN, &after);
  auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec * 1e-6; };
  return seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
         seconds(before.ru_stime);
}

// Copies the bytes out of the callback, so the frames outlive the driver. Both vectors grow
// together: keys[i] describes frames[i], which DecodeOnce relies on.
struct Encoded : webrtc::GenericEncoderObserver {
  void OnEncodedFrame(const webrtc::EncodedFrameInfo &info, const webrtc::EncodedImage &,
                      const uint8_t *data, size_t length,
                      const webrtc::RTPFragmentationHeader *) override {
    frames.emplace_back(data, data + length);
    keys.push_back(info.frame_type == webrtc::kVideoFrameKey);
  }
  std::vector<std::vector<uint8_t>> frames;
  std::vector<bool> keys;
};

struct Case {
  int width;
  int height;
  int kbps;
  std::string folder;
  std::vector<VideoFrame> pictures;
};

// The lookup compares the width alone, so a width must go with one height and one bitrate across
// the registered benchmarks; a second call with the same width gets the first call's case.
Case &Prepared(int width, int height, int kbps) {
  static std::deque<Case> cases; // references stay valid as it grows
  for (Case &c : cases)
    if (c.width == width)
      return c;
  cases.push_back({width, height, kbps, "", {}});
  Case &c = cases.back();
  for (int i = 0; i < kFrames; ++i)
    c.pictures.push_back(webrtc::TestPatternFrame(width, height, i));
  c.folder = FolderUntilExit();
  if (c.folder.empty())
    return c; // the peers' runs fail and report nothing
  // Pictures are written back to back with no headers; vpxenc finds their borders from the size
  // and format in its arguments.
  if (FILE *raw = std::fopen((c.folder + "/source.yuv").c_str(), "wb")) {
    for (const VideoFrame &picture : c.pictures)
      std::fwrite(picture.buffer, 1, picture.length, raw);
    std::fclose(raw);
  }
  return c;
}

// A new driver for each run means that no encoder state carries over, and its setup and teardown
// count in our time, as process start-up does in the peer's.
Encoded EncodeOnce(const Case &c) {
  talk_base::AutoThread thread;
  Encoded encoded;
  webrtc::VCMGenericEncoder driver(&encoded, &thread, false, false, 0);
  driver.Start();
  // Size, frame rate, bitrate and complexity appear again as arguments in VpxencCommand. Change
  // both together, or the ratio compares different work.
  webrtc::VideoEncodeParams params;
  params.codec_type = webrtc::kVideoCodecVP8;
  params.width = c.width;
  params.height = c.height;
  params.max_frame_rate = 30;
  params.max_bit_rate = c.kbps;
  params.complexity = -6;
  params.target_bit_rate = c.kbps;
  params.frame_rate = 30;
  for (int i = 0; i < kFrames; ++i) {
    VideoFrame frame(c.pictures[i]);
    // 3000 ticks are one picture at 30 per second on the 90 kHz video clock, so the clip runs from
    // 3000 to 180000. DecodeOnce stamps its packets by the same rule.
    frame.timestamp = 3000 * (i + 1);
    driver.Encode(params, &frame);
  }
  return encoded;
}

std::string VpxencCommand(const Case &c) {
  return "vpxenc --codec=vp8 --i420 -w " + std::to_string(c.width) + " -h " +
         std::to_string(c.height) + " --fps=30/1 --rt --cpu-used=-6 --threads=1 --end-usage=cbr " +
         "--target-bitrate=" + std::to_string(c.kbps) +
         // The rest of our wrapper's configuration.
         " --disable-kf --error-resilient=1 --lag-in-frames=0 --drop-frame=0 --resize-allowed=0"
         " --min-q=8 --max-q=56 --undershoot-pct=100 --overshoot-pct=15 --buf-initial-sz=500"
         " --buf-optimal-sz=600 --buf-sz=1000 --noise-sensitivity=2 --static-thresh=800"
         " --max-intra-rate=300 -q --ivf -o " +
         c.folder + "/vpxenc.ivf " + c.folder + "/source.yuv >/dev/null 2>&1";
}

void BM_Vp8Encode(benchmark::State &state, int width, int height, int kbps) {
  Case &c = Prepared(width, height, kbps);
  // 1e9 means no run yet. If the peer never succeeds it stays, and the ratio is left out instead
  // of being reported wrongly.
  double ours = 1e9, vpxenc = 1e9;
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    const Encoded encoded = EncodeOnce(c);
    ours = std::min(ours, ThreadCpuSeconds() - start);
    benchmark::DoNotOptimize(encoded.frames.size());
    // Keeps the peer's run out of the time the benchmark library reports; the counters use their
    // own clocks.
    state.PauseTiming();
    const double theirs = CommandSeconds(VpxencCommand(c));
    if (theirs > 0)
      vpxenc = std::min(vpxenc, theirs);
    state.ResumeTiming();
  }
  state.counters["fps"] = kFrames / ours;
  if (vpxenc < 1e9)
    state.counters["vs_vpxenc"] = vpxenc / ours;
}

// Appends the low bytes of value, lowest first, whatever the host's byte order: 352 in 2 bytes
// gives 0x60, 0x01. bytes must not exceed 8, the width of value.
void PutLe(std::string &out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

struct Sink : webrtc::VideoStreamDecoderObserver {
  void DeliverDecodedFrame(VideoFrame *) override { ++pictures; }
  int pictures = 0;
};

int DecodeOnce(const Encoded &encoded) {
  talk_base::AutoThread thread;
  Sink sink;
  webrtc::VideoStreamDecoder decoder(1, &sink, &thread);
  uint16_t sequence_number = 0;
  for (size_t i = 0; i < encoded.frames.size(); ++i) {
    const std::vector<uint8_t> &bytes = encoded.frames[i];
    // A 3000-byte frame becomes packets of 1200, 1200 and 600 bytes; the first has
    // start_of_picture and the last the marker bit. A frame of up to 1200 bytes has both on its
    // single packet.
    for (size_t offset = 0; offset < bytes.size(); offset += 1200) {
      const size_t end = std::min(bytes.size(), offset + 1200);
      webrtc::WebRtcRTPHeader header;
      header.payload_type = 120;
      // Runs on across frames, so the decoder sees no gap that would look like a lost packet.
      header.sequence_number = sequence_number++;
      header.timestamp = static_cast<uint32_t>(3000 * (i + 1));
      header.marker_bit = end == bytes.size();
      header.codec_header.codec = webrtc::kRtpVideoVp8;
      header.codec_header.start_of_picture = offset == 0;
      header.codec_header.frame_type =
          encoded.keys[i] ? webrtc::kVideoFrameKey : webrtc::kVideoFrameDelta;
      header.codec_header.picture_id = static_cast<int16_t>(i);
      webrtc::VideoStreamState feedback;
      decoder.IncomingPacket(bytes.data() + offset, end - offset, header, 1000 + 33 * i, &feedback);
    }
    // Handles what is waiting on this thread before the next frame's packets go in, without
    // blocking for more.
    thread.ProcessMessages(0);
  }
  return sink.pictures;
}

void BM_Vp8Decode(benchmark::State &state, int width, int height, int kbps) {
  Case &c = Prepared(width, height, kbps);
  const Encoded encoded = EncodeOnce(c);
  // The fields up to the loop add up to the 32 bytes that the header itself declares:
  // 4+2+2+4+2+2+4+4+4+4.
  std::string ivf = "DKIF";
  PutLe(ivf, 0, 2);
  PutLe(ivf, 32, 2);
  ivf += "VP80";
  PutLe(ivf, width, 2);
  PutLe(ivf, height, 2);
  PutLe(ivf, 30, 4);
  PutLe(ivf, 1, 4);
  PutLe(ivf, encoded.frames.size(), 4);
  PutLe(ivf, 0, 4);
  for (size_t i = 0; i < encoded.frames.size(); ++i) {
    PutLe(ivf, encoded.frames[i].size(), 4);
    // The frame's time is its index, counted in units of 1/30 second as set by the 30 and 1 in the
    // header.
    PutLe(ivf, i, 8);
    ivf.append(encoded.frames[i].begin(), encoded.frames[i].end());
  }
  const std::string path = c.folder + "/ours.ivf";
  if (FILE *file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(ivf.data(), 1, ivf.size(), file);
    std::fclose(file);
  }
  double ours = 1e9, vpxdec = 1e9;
  int pictures = 0;
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    pictures = DecodeOnce(encoded);
    ours = std::min(ours, ThreadCpuSeconds() - start);
    state.PauseTiming();
    const double theirs =
        CommandSeconds("vpxdec --codec=vp8 -t 1 --noblit " + path + " >/dev/null 2>&1");
    if (theirs > 0)
      vpxdec = std::min(vpxdec, theirs);
    state.ResumeTiming();
  }
  // Uses the pictures that reached the sink in the last run, not kFrames, so undelivered pictures
  // lower the figure.
  state.counters["fps"] = pictures / ours;
  if (vpxdec < 1e9)
    state.counters["vs_vpxdec"] = vpxdec / ours;
}

// One iteration is a whole clip, so the fixed count is also the number of runs from which the
// fastest is picked.
BENCHMARK_CAPTURE(BM_Vp8Encode, cif, 352, 288, 500)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Vp8Encode, hd720, 1280, 720, 1500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Vp8Decode, cif, 352, 288, 500)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Vp8Decode, hd720, 1280, 720, 1500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
