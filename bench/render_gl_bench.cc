// Frames per second of the GL renderers on the machine's GL (llvmpipe in CI): one or four
// 1280x720 I420 tiles, post-filter off and on, each frame uploaded, drawn, read back and turned
// upright as the software build hands it to the page. "vs_libyuv" is our time over libyuv's
// I420ToABGR plus the same row flip of the same frames in the same run (below 1 is faster).
#include <benchmark/benchmark.h>

#include <libyuv.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/seconds_of.h"
#include "platform/pepper_browser/gl_context.h"
#include "render/gl/gl2_render.h"
#include "render/gl/gl_calls.h"
#include "render/gl/video_render_device_opengl_postfilter.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

webrtc::VideoFrame TestFrame() {
  webrtc::VideoFrame frame(webrtc::kVideoI420);
  frame.width = kWidth;
  frame.height = kHeight;
  const uint32_t size = webrtc::I420BufferSize(kWidth, kHeight);
  frame.VerifyAndAllocate(size);
  frame.SetLength(size);
  for (uint32_t i = 0; i < size; ++i)
    frame.buffer[i] = static_cast<uint8_t>(i * 7);
  return frame;
}

// In place, as the software build does.
void FlipRows(uint8_t *pixels) {
  const size_t bytes = kWidth * 4;
  for (int top = 0, bottom = kHeight - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(pixels + top * bytes, pixels + (top + 1) * bytes, pixels + bottom * bytes);
}

// Args: tiles, post-filter effect.
void BM_GlTilesReadBack(benchmark::State &state) {
  setenv("EGL_PLATFORM", "surfaceless", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  const int tiles = static_cast<int>(state.range(0));
  const std::string params = "effect=" + std::to_string(state.range(1));
  auto context = pepper_browser::GlContext::Create(kWidth, kHeight);
  if (!context) {
    state.SkipWithError("no EGL context");
    return;
  }
  const webrtc::VideoFrame frame = TestFrame();
  std::vector<uint8_t> pixels(kWidth * kHeight * 4);
  double ours = 0;
  context->Use([&] {
    webrtc::VideoRenderDeviceOpenglPostfilter device;
    device.SetParams(params);
    std::vector<std::unique_ptr<webrtc::GL2_Render>> streams;
    for (int i = 0; i < tiles; ++i)
      streams.push_back(std::make_unique<webrtc::GL2_Render>());
    auto draw_frame = [&] {
      device.BeginFrame(nullptr, kWidth, kHeight);
      for (int i = 0; i < tiles; ++i) {
        webrtc::RenderPlacement entry;
        const float side = tiles == 1 ? 1.f : 0.5f;
        entry.rect = {(i % 2) * side, (i % 2) * side + side, (i / 2) * side, (i / 2) * side + side};
        entry.draw = true;
        streams[i]->DrawFrame(1, frame, true, entry, kWidth, kHeight);
      }
      device.EndFrame();
      webrtc::gl::ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
      FlipRows(pixels.data());
      benchmark::DoNotOptimize(pixels.data());
    };
    draw_frame(); // shaders, textures and targets are made once, outside the measure
    ours = SecondsOf([&] {
      for (auto _ : state)
        draw_frame();
    });
  });
  const uint8_t *y = frame.buffer;
  const uint8_t *u = y + kWidth * kHeight;
  const uint8_t *v = u + kWidth * kHeight / 4;
  const double reference = SecondsOf([&] {
    for (int64_t i = 0; i < state.iterations() * tiles; ++i) {
      libyuv::I420ToABGR(y, kWidth, u, kWidth / 2, v, kWidth / 2, pixels.data(), kWidth * 4, kWidth,
                         kHeight);
      FlipRows(pixels.data());
      benchmark::DoNotOptimize(pixels.data());
    }
  });
  state.counters["fps"] = static_cast<double>(state.iterations()) / ours;
  state.counters["vs_libyuv"] = ours / reference;
}
BENCHMARK(BM_GlTilesReadBack)
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({1, 128})
    ->Args({4, 128})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
BENCHMARK_MAIN();
