// Screen capture through the engine on a real X server: Xvfb's screen, selected through the
// capture interface, is captured, encoded, sent and decoded by a second engine.
#include <chrono>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "testing/xvfb_server.h"
#include "video/engine/engine_pair_harness.h"

// Last: its macros clash with names in the headers above.
#include <X11/Xlib.h>

namespace webrtc {
namespace test {
namespace {

using namespace std::chrono_literals;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// White on the left half, black on the right.
bool DrawHalves(const std::string &display_name) {
  Display *display = XOpenDisplay(display_name.c_str());
  if (display == nullptr)
    return false;
  const Window root = DefaultRootWindow(display);
  GC gc = XCreateGC(display, root, 0, nullptr);
  XSetForeground(display, gc, 0x000000);
  XFillRectangle(display, root, gc, 0, 0, kScreenWidth, kScreenHeight);
  XSetForeground(display, gc, 0xFFFFFF);
  XFillRectangle(display, root, gc, 0, 0, kScreenWidth / 2, kScreenHeight);
  XFreeGC(display, gc);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

int LumaAt(const RenderedFrame &frame, uint32_t x, uint32_t y) {
  return frame.luma[static_cast<size_t>(y) * frame.width + x];
}

TEST(EngineScreenTest, TheScreenIsCapturedSentAndDecoded) {
  talk_base::XvfbServer server;
  ASSERT_TRUE(talk_base::XvfbServer::Available()) << "Xvfb is missing (Debian package xvfb)";
  ASSERT_TRUE(server.Start(kScreenWidth, kScreenHeight));
  setenv("DISPLAY", server.display().c_str(), 1);
  ASSERT_TRUE(DrawHalves(server.display()));

  EnginePair pair;
  EnginePair::Options options;
  options.capture_screen = true;
  std::string error;
  ASSERT_TRUE(pair.Start(options, &error)) << error;
  ASSERT_TRUE(pair.rendered().WaitFor(10, 20s));
  pair.Stop();
  unsetenv("DISPLAY");

  const RenderedFrame last = pair.rendered().last_frame();
  ASSERT_EQ(last.width, options.width);
  ASSERT_EQ(last.height, options.height);
  EXPECT_GT(LumaAt(last, last.width / 4, last.height / 2), 200) << "the white half";
  EXPECT_LT(LumaAt(last, last.width * 3 / 4, last.height / 2), 40) << "the black half";
}

} // namespace
} // namespace test
} // namespace webrtc
