// A one-minute call between two Pepper hosts with the shipped plugin (the demo's scripts, its
// virtual devices and test-pattern cameras at 640x480, 30 fps), and beside it the packaged
// encoders doing the same media: ffmpeg encoding the cameras' pictures with libx264 (ultrafast,
// zerolatency) and a tone with libopus and decoding both again. Reports each host's CPU time as a
// share of one core, the share of its drawing threads (the views' "draw" threads and Mesa's
// software rasterizer's, which stand in for a GPU), its busiest threads and the mouth-to-ear
// delay of what it hears (the microphones' click train), and the reference's CPU seconds per
// second of media. TELVO_CALL_SECONDS shortens the call for trial runs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/video_source/moving_pattern.h"
#include "testing/click_delay.h"
#include "testing/temp_folder.h"
#include "tools/call_driver/driver_run_fixture.h"

namespace {

int CallSeconds() {
  const char *seconds = std::getenv("TELVO_CALL_SECONDS");
  return seconds ? std::max(1, std::atoi(seconds)) : 60;
}

std::string ReadText(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void Replace(std::string *text, const std::string &from, const std::string &to) {
  const size_t at = text->find(from);
  if (at != std::string::npos)
    text->replace(at, from.size(), to);
}

// The demo's script with its talk stretched to the benchmark's length, and Bob's wait for the
// end with it, the cameras at 640x480, 30 fps.
std::string LongCall(const std::string &name) {
  std::string script = ReadText(std::string(CALL_SCRIPTS_DIR) + "/" + name);
  Replace(&script, "!pause 4000", "!pause " + std::to_string(CallSeconds() * 1000));
  Replace(&script, "!wait \"session_event\":1 20000",
          "!wait \"session_event\":1 " + std::to_string((CallSeconds() + 20) * 1000));
  Replace(&script, "name=Test Camera", "name=Test Camera,sizes=640x480@30");
  return script;
}

double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

void BM_CallBetweenTwoHosts(benchmark::State &state) {
  for (auto _ : state) {
    talk_base::TempFolder folder;
    const call_driver::DriverRun run =
        call_driver::RunDriver(folder, CALL_DRIVER_PATH, PEPPER_HOST_PATH, TELVO_GL_PATH,
                               {LongCall("alice.script"), LongCall("bob.script")}, "--no-frames");
    if (run.status != 0) {
      // The hosts' logs and what the pages got are what tells a failed call's cause.
      folder.Keep();
      state.SkipWithError((run.err + "kept in " + folder.path()).c_str());
      return;
    }
    std::string threads;
    for (int host : {1, 2}) {
      const std::string side = run.work + "host" + std::to_string(host) + "/";
      const nlohmann::json cpu = nlohmann::json::parse(ReadText(side + "cpu.json"), nullptr, false);
      if (!cpu.is_object()) {
        state.SkipWithError("no cpu.json");
        return;
      }
      const double lifetime_s = std::max(cpu["lifetime_s"].get<double>(), 0.001);
      state.counters["host" + std::to_string(host) + "_core_share"] =
          cpu["cpu_s"].get<double>() / lifetime_s;
      state.counters["host" + std::to_string(host) + "_audio_delay_ms"] =
          testing_media::ClickDelayMs(run.work + "host" + std::to_string(3 - host) + "/mic.clock",
                                      side + "speaker.wav", side + "speaker.clock");
      double software_gl_s = 0;
      double drawing_s = 0;
      std::vector<std::pair<double, std::string>> busiest;
      for (const auto &[name, seconds] : cpu["threads_cpu_s"].items()) {
        busiest.emplace_back(seconds.get<double>(), name);
        const bool software_gl = name.rfind("llvmpipe-", 0) == 0;
        software_gl_s += software_gl ? seconds.get<double>() : 0;
        drawing_s += software_gl || name == "draw" ? seconds.get<double>() : 0;
      }
      state.counters["host" + std::to_string(host) + "_software_gl_share"] =
          software_gl_s / lifetime_s;
      state.counters["host" + std::to_string(host) + "_drawing_share"] = drawing_s / lifetime_s;
      std::sort(busiest.rbegin(), busiest.rend());
      threads += " host" + std::to_string(host) + ":";
      for (size_t i = 0; i < busiest.size() && i < 4; ++i)
        threads += " " + busiest[i].second + "=" + std::to_string(busiest[i].first).substr(0, 5);
    }
    state.SetLabel(threads);
  }
}
BENCHMARK(BM_CallBetweenTwoHosts)->Iterations(1)->Unit(benchmark::kSecond);

// The cameras' pictures, made here and handed to ffmpeg through a pipe as raw I420.
void BM_PackagedEncodersReference(benchmark::State &state) {
  constexpr int kMediaSeconds = 10;
  constexpr int kWidth = 640;
  constexpr int kHeight = 480;
  constexpr int kFrameRate = 30;
  const std::string command =
      "ffmpeg -loglevel error -f rawvideo -pix_fmt yuv420p -s " + std::to_string(kWidth) + "x" +
      std::to_string(kHeight) + " -r " + std::to_string(kFrameRate) +
      " -i - -f lavfi -i sine=frequency=440:sample_rate=48000 -t " +
      std::to_string(kMediaSeconds) +
      " -c:v libx264 -preset ultrafast -tune zerolatency -b:v 600k -c:a libopus -b:a 32k -f "
      "matroska - | ffmpeg -loglevel error -i - -f null -";
  const size_t luma = kWidth * kHeight;
  std::vector<uint8_t> picture(luma * 3 / 2);
  video_source::I420Planes planes;
  planes.y = picture.data();
  planes.u = picture.data() + luma;
  planes.v = picture.data() + luma + luma / 4;
  planes.y_stride = kWidth;
  planes.uv_stride = kWidth / 2;
  for (auto _ : state) {
    const double before = ChildrenCpuSeconds();
    FILE *ffmpeg = popen(command.c_str(), "w");
    bool written = ffmpeg != nullptr;
    for (uint32_t frame = 0; written && frame < kMediaSeconds * kFrameRate; ++frame) {
      video_source::DrawTestPattern(frame, kWidth, kHeight, planes);
      written = std::fwrite(picture.data(), 1, picture.size(), ffmpeg) == picture.size();
    }
    if (ffmpeg == nullptr || pclose(ffmpeg) != 0 || !written) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    state.counters["cpu_s_per_media_s"] = (ChildrenCpuSeconds() - before) / kMediaSeconds;
  }
}
BENCHMARK(BM_PackagedEncodersReference)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
