// CPU time per 1920x1080 screen frame through the desktop capture chain (screen capturer, cursor
// composition, conversion to I420), driven round after round without the 33 ms wait, as a ratio
// to ffmpeg's x11grab into yuv420p on the same Xvfb display in the same run (user + system CPU
// per frame of each; "cpu_vs_ffmpeg" at most 1.25 is the target, below 1 is cheaper).
#include <sys/resource.h>

#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/user32/desktop.h"
#include "testing/ffmpeg_tool.h"
#include "testing/xvfb_server.h"
#include "video/capture/desktop/video_capture_desktop.h"

namespace {

constexpr int kFrames = 300;

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

class CountingObserver : public webrtc::VideoCaptureModuleObserver {
public:
  void OnCaptureState(webrtc::VideoCaptureState) override {}
  void OnIncomingCapturedFrame(webrtc::VideoFrame &frame) override {
    frames += frame.width == 1920;
  }
  void OnCaptureNotice(const char *) override {}
  void OnFocusPoint(bool, float, float) override {}
  void OnExposureReport(float, float, float, bool) override {}
  int frames = 0;
};

void BM_DesktopChainVsX11grab(benchmark::State &state) {
  talk_base::XvfbServer server;
  if (!talk_base::XvfbServer::Available() || !server.Start(1920, 1080)) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  if (!testing_media::FfmpegAvailable()) {
    state.SkipWithError("ffmpeg is missing");
    return;
  }
  setenv("DISPLAY", server.display().c_str(), 1);
  user32_desktop::ResetConnection();
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const double before = CpuSeconds(RUSAGE_CHILDREN);
    const bool ran = testing_media::RunFfmpeg(
        "-f x11grab -framerate 1000 -video_size 1920x1080 -i " + server.display() + " -frames:v " +
        std::to_string(kFrames) + " -pix_fmt yuv420p -f null -");
    theirs = (CpuSeconds(RUSAGE_CHILDREN) - before) / kFrames;
    if (!ran) {
      state.SkipWithError("ffmpeg x11grab failed");
      break;
    }
    CountingObserver observer;
    webrtc::VideoCaptureDesktop module;
    if (module.Init("-1", &observer, webrtc::kCaptureDeviceDesktop) != 0) {
      state.SkipWithError("no desktop module");
      break;
    }
    // Forced pictures pass the rate limit and the repeated-time check, so every round is
    // converted and delivered as ffmpeg's every frame is.
    const double start = CpuSeconds(RUSAGE_SELF);
    for (int i = 0; i < kFrames; ++i) {
      module.ForceNextFrame(true);
      module.CaptureOnce();
    }
    ours = (CpuSeconds(RUSAGE_SELF) - start) / kFrames;
    if (observer.frames != kFrames) {
      state.SkipWithError("not every round delivered a frame");
      break;
    }
  }
  state.counters["ours_ms_per_frame"] = ours * 1000;
  state.counters["ffmpeg_ms_per_frame"] = theirs * 1000;
  state.counters["cpu_vs_ffmpeg"] = theirs > 0 ? ours / theirs : 0;
  user32_desktop::ResetConnection();
  unsetenv("DISPLAY");
}
BENCHMARK(BM_DesktopChainVsX11grab)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
