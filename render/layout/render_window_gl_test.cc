// Windows composed for real: the render module over an off-screen Mesa GL context drawing every
// tile with the GL renderers. Each peer is a solid colour; the colour at the centre of every
// placement the window reports is that peer's, and the floating self-view is on top.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pepper_browser/gl_context.h"
#include "platform/pepper_browser/png_file.h"
#include "render/gl/video_render_device_opengl_postfilter.h"
#include "render/layout/render_window.h"
#include "render/module/render_view.h"
#include "render/module/video_module_render_impl.h"

namespace webrtc {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Shared by the fixture, which creates and drops it, and OffscreenView, which runs the module's GL
// work on it. It must be set before a window is created and outlive that window.
std::shared_ptr<pepper_browser::GlContext> g_context;
// Set by OffscreenView's constructor and cleared by its destructor. Draw calls through it
// unchecked, so Draw is valid only while a window with a view exists.
RenderViewCallback *g_module = nullptr;

// The view's platform part: draws when the test asks, with the off-screen context current.
class OffscreenView : public PlatformSpecificRenderView {
public:
  explicit OffscreenView(RenderViewCallback *callback) { g_module = callback; }
  ~OffscreenView() override { g_module = nullptr; }
  void *StartRender() override { return this; }
  bool StopRender() override { return true; }
  int32_t OnWindowEvent(int32_t) override { return 0; }
  bool Init(void *handle, int32_t) override { return handle != nullptr; }
  bool RunWithCurrentContext(const std::function<void()> &work) override {
    g_context->Use(work);
    return true;
  }
};

// The callback goes to two places: OffscreenView records it so that Draw can ask for a frame, and
// the common view wraps the same one.
std::unique_ptr<RenderView> MakeView(void *handle, RenderViewCallback *callback, void *) {
  return CreateRenderViewOver(std::make_unique<OffscreenView>(callback), handle, callback);
}

// Has the factory signature RenderWindow::Create expects, so the real module is built with the
// off-screen view and the GL device and stream makers.
VideoRenderModule *MakeGlModule(void *handle, void *mouse, void *, CriticalSectionWrapper *lock) {
  RenderModuleParts parts;
  parts.make_view = MakeView;
  parts.devices = {MakePostfilterDevice, MakeGl2Stream};
  return new VideoModuleRenderImpl(handle, mouse, lock, parts);
}

// Ignores the notifications and keeps the frame sinks, through which the test plays the part of
// the frame source. Removal does not erase an entry, so the pointers are used only while the
// window lives.
class QuietObserver : public RenderWindowObserver {
public:
  bool AddFrameSink(const std::string &name, ViEFrameCallback *sink) override {
    sinks.emplace_back(name, sink);
    return true;
  }
  bool RemoveFrameSink(const std::string &, ViEFrameCallback *) override { return true; }
  void OnMouseTap(void *, const std::string &, voip2::MouseTap, voip2::ViewArea) override {}
  void OnButtonPressed(void *, const std::string &, voip::ButtonType) override {}
  void OnContentAspectChanged(void *, float) override {}
  void OnVideoStreamChanged(void *, const std::string &, bool) override {}
  void OnPreviewPointTapped(void *, float, float) override {}
  void OnPreviewScaleChanged(void *, float) override {}
  void OnPreviewAnchorChanged(void *, int32_t) override {}
  std::vector<std::pair<std::string, ViEFrameCallback *>> sinks;
};

struct Colour {
  uint8_t r, g, b;
};

// Writes the bytes in the order red, green, blue, alpha, the same order in which expect_at reads
// the picture back, so the colours compare channel by channel.
VideoFrame Solid(const Colour &c, uint32_t width, uint32_t height) {
  VideoFrame frame(kVideoARGB);
  frame.VerifyAndAllocate(width * height * 4);
  frame.SetLength(width * height * 4);
  frame.width = width;
  frame.height = height;
  for (uint32_t i = 0; i < width * height; ++i) {
    uint8_t *p = frame.buffer + i * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = 255;
  }
  return frame;
}

class RenderWindowGlTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    // These must be in the environment before the first context is created, hence the suite-level
    // set-up; the last argument overwrites values already there.
    setenv("EGL_PLATFORM", "surfaceless", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  }
  void SetUp() override {
    g_context = pepper_browser::GlContext::Create(kWidth, kHeight);
    ASSERT_TRUE(g_context) << "no EGL context";
  }
  void TearDown() override { g_context.reset(); }

  // One frame of the view, top row first; drawn even when nothing changed, as the read-back
  // takes the context's picture.
  std::vector<uint8_t> Draw() {
    g_context->Use([] { g_module->Render(kWidth, kHeight, true); });
    int width = 0, height = 0;
    return g_context->Present(&width, &height);
  }
};

// Half-open on both axes, so a point on an edge shared by two tiles belongs to just one of them.
bool Inside(const ViewRect &r, float x, float y) {
  return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

TEST_F(RenderWindowGlTest, EveryPlacementShowsItsPeerAndTheSelfViewIsOnTop) {
  // Indexed by peer number: seven entries for the largest count below, distinct from each other
  // and from the self-view's yellow.
  const Colour kColours[] = {{255, 0, 0},   {0, 255, 0},  {0, 0, 255},    {255, 0, 255},
                             {0, 255, 255}, {128, 64, 0}, {255, 128, 128}};
  const Colour kSelf{255, 255, 0};
  for (int peers : {1, 2, 3, 5, 7}) {
    SCOPED_TRACE(testing::Message() << peers << " peers");
    QuietObserver observer;
    int view = 0;
    auto window = RenderWindow::Create(&view, &observer, layout::WindowSettings(), &MakeGlModule);
    ASSERT_TRUE(window);
    std::vector<std::string> names;
    for (int i = 0; i < peers; ++i)
      names.push_back("peer" + std::to_string(i));
    for (const std::string &name : names)
      window->AddChannel(name, false);
    window->AddChannel("@preview", false);
    for (const std::string &name : names)
      window->SetPeerState(name, 7, false, true, true);
    window->SetPeerState("@preview", 7, false, true, true);
    for (const auto &sink : observer.sinks) {
      // "peer3" gives "3" and so the fourth colour. The self-view must be tested first, as
      // std::stoi throws on the "view" that substr leaves of its name.
      const Colour c = sink.first == "@preview" ? kSelf : kColours[std::stoi(sink.first.substr(4))];
      sink.second->DeliverFrame(Solid(c, 64, 48));
    }
    Draw();
    Draw();
    // Only this third picture is checked; the two before it let the window compose and settle.
    const std::vector<uint8_t> pixels = Draw();
    // Fatal, because expect_at indexes the buffer without a check of its own.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight * 4));
    ViewRect self;
    ASSERT_TRUE(window->TileRect("@preview", &self));
    ASSERT_EQ(window->floating_name(), "@preview");
    bool failed = false;
    // Takes window fractions. The centre (0.5, 0.5) becomes pixel 160,120, at byte (120 * 320 +
    // 160) * 4 = 154240; a coordinate of 1 would give column 320 and is held at 319.
    auto expect_at = [&](float x, float y, const Colour &c, const std::string &what) {
      const int px = std::min(static_cast<int>(x * kWidth), kWidth - 1);
      const int py = std::min(static_cast<int>(y * kHeight), kHeight - 1);
      const uint8_t *p = &pixels[(static_cast<size_t>(py) * kWidth + px) * 4];
      // Two steps of tolerance per channel leave room for rounding in the GL pipeline.
      if (std::abs(p[0] - c.r) > 2 || std::abs(p[1] - c.g) > 2 || std::abs(p[2] - c.b) > 2) {
        ADD_FAILURE() << what << " at " << px << "," << py << ": " << int(p[0]) << "," << int(p[1])
                      << "," << int(p[2]);
        failed = true;
      }
    };
    for (int i = 0; i < peers; ++i) {
      ViewRect tile;
      ASSERT_TRUE(window->TileRect(names[i], &tile));
      const float x = tile.CentreX(), y = tile.CentreY();
      // A tile's centre may lie beneath the floating self-view, and there the self-view's colour
      // is the right answer.
      expect_at(x, y, Inside(self, x, y) ? kSelf : kColours[i], names[i]);
    }
    expect_at(self.CentreX(), self.CentreY(), kSelf, "@preview");
    // Written once after all the checks of this peer count, with the count in the name so that one
    // failing layout does not overwrite another's picture.
    if (failed) {
      const std::string path =
          std::string("/tmp/render_window_gl_") + std::to_string(peers) + ".png";
      pepper_browser::WritePng(path, kWidth, kHeight, pixels);
      ADD_FAILURE() << "picture written to " << path;
    }
  }
}

} // namespace
} // namespace webrtc
