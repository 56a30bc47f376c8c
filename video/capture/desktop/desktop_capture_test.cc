// The desktop chain on a real X server: Xvfb with one wide screen split into two displays by the
// platform layer's layout setting (Debian 12's Xvfb reports no RandR monitors of its own).
#include <cstdlib>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "platform/user32/desktop.h"
#include "testing/wait_until.h"
#include "testing/xvfb_server.h"
#include "video/capture/desktop/device_info_desktop.h"
#include "video/capture/desktop/mouse_cursor_monitor_win.h"
#include "video/capture/desktop/screen_capturer_win_gdi.h"
#include "video/capture/desktop/video_capture_desktop.h"

// Last: Xlib defines names such as None and Bool as macros.
#include <X11/Xlib.h>

namespace webrtc {
namespace {

// Two displays of 640x480 side by side, so x = 640 on the root window is x = 0 on the second one.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 480;

// Keeps the latest frame and counts deliveries. The lock lets a test wait on the counters while
// capture is still delivering.
class LastFrame : public VideoCaptureModuleObserver {
public:
  void OnCaptureState(VideoCaptureState) override {}
  void OnIncomingCapturedFrame(VideoFrame &frame) override {
    std::lock_guard<std::mutex> hold(lock_);
    frame_ = frame;
    ++count_;
    if (frame.preview_only)
      ++forced_;
  }
  void OnCaptureNotice(const char *) override {}
  void OnFocusPoint(bool, float, float) override {}
  void OnExposureReport(float, float, float, bool) override {}
  // The count runs from construction and is not reset by a stop, so a later wait has to ask for a
  // higher total.
  bool WaitFor(int count) {
    return talk_base::WaitUntil(
        [&] {
          std::lock_guard<std::mutex> hold(lock_);
          return count_ >= count;
        },
        3000);
  }
  VideoFrame Frame() {
    std::lock_guard<std::mutex> hold(lock_);
    return frame_;
  }
  int forced() {
    std::lock_guard<std::mutex> hold(lock_);
    return forced_;
  }

private:
  std::mutex lock_;
  VideoFrame frame_;
  int count_ = 0;
  int forced_ = 0;
};

class DesktopCaptureTest : public ::testing::Test {
protected:
  // One server serves the whole suite. Both variables are set before the connection is reset, so
  // that the next connection is made with them in place.
  static void SetUpTestSuite() {
    server_ = new talk_base::XvfbServer();
    if (!talk_base::XvfbServer::Available() || !server_->Start(kScreenWidth, kScreenHeight))
      return;
    setenv("DISPLAY", server_->display().c_str(), 1);
    // Each entry is x, y, width, height: the second display starts at x = 640.
    setenv(user32_desktop::kDisplaysVariable, "0,0,640,480;640,0,640,480", 1);
    user32_desktop::ResetConnection();
    Draw();
  }
  static void TearDownTestSuite() {
    // The connection is dropped while the server still exists, before the variables and the server
    // go.
    user32_desktop::ResetConnection();
    unsetenv(user32_desktop::kDisplaysVariable);
    unsetenv("DISPLAY");
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    // The early return in the suite's set-up does not stop the tests from running, so each one
    // checks here that there is a display.
    if (server_->display().empty())
      GTEST_FAIL() << "Xvfb did not start";
  }

  // Red top-left on the first display, green on the second; the rest black.
  static void Draw() {
    Display *display = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(nullptr, display);
    const Window root = DefaultRootWindow(display);
    GC gc = XCreateGC(display, root, 0, nullptr);
    XSetForeground(display, gc, 0x000000);
    XFillRectangle(display, root, gc, 0, 0, kScreenWidth, kScreenHeight);
    XSetForeground(display, gc, 0xFF0000);
    XFillRectangle(display, root, gc, 0, 0, 320, 240);
    XSetForeground(display, gc, 0x00FF00);
    // In the second display's own coordinates this is x 0 to 320, y 240 to 480. The blue square
    // below becomes x 560 to 640, y 0 to 80.
    XFillRectangle(display, root, gc, 640, 240, 320, 240);
    XSetForeground(display, gc, 0x0000FF);
    XFillRectangle(display, root, gc, 1200, 0, 80, 80);
    XFreeGC(display, gc);
    // Waits until the server has processed the drawing, so a capture that follows sees all of it.
    XSync(display, False);
    XCloseDisplay(display);
  }

  // Rows are read as tightly packed: in a 640-wide frame (100, 100) is byte 100 * 640 + 100 =
  // 64100.
  static int LumaAt(const VideoFrame &frame, int x, int y) {
    return frame.buffer[static_cast<size_t>(y) * frame.width + static_cast<size_t>(x)];
  }

  // The U plane follows the luma and the V plane follows U, each at half the width and height. At
  // 640x480 they start at 307200 and 307200 + 76800 = 384000, and pixel (100, 100) is byte 50 *
  // 320 + 50 = 16050 of its plane.
  static int ChromaAt(const VideoFrame &frame, int x, int y, bool v_plane) {
    const size_t luma = static_cast<size_t>(frame.width) * frame.height;
    const size_t chroma = static_cast<size_t>(frame.width / 2) * (frame.height / 2);
    const uint8_t *plane = frame.buffer + luma + (v_plane ? chroma : 0);
    return plane[static_cast<size_t>(y / 2) * (frame.width / 2) + static_cast<size_t>(x / 2)];
  }

  static talk_base::XvfbServer *server_;
};
talk_base::XvfbServer *DesktopCaptureTest::server_ = nullptr;

TEST_F(DesktopCaptureTest, TheListNamesEachDisplayWithItsTrueSize) {
  DeviceInfoDesktop info(0);
  ASSERT_EQ(0, info.Init());
  ASSERT_EQ(2u, info.DeviceCount());
  const char *names[] = {"Screen0", "Screen1"};
  for (uint32_t i = 0; i < 2; ++i) {
    char name[64], id[64];
    ASSERT_EQ(0, info.GetDeviceName(i, name, sizeof(name), id, sizeof(id)));
    EXPECT_STREQ(names[i], name);
    EXPECT_EQ(std::to_string(i), id);
    VideoCaptureCapability capability;
    ASSERT_EQ(0, info.GetCapability(id, 0, capability));
    EXPECT_EQ(640, capability.width) << id;
    EXPECT_EQ(480, capability.height) << id;
    EXPECT_EQ(30, capability.maxFPS);
    EXPECT_EQ(kRawARGB, capability.rawType);
  }
  // "Screen0" needs eight bytes with its terminator, so a buffer of seven must be refused rather
  // than filled with a cut name.
  char short_name[7], id[64];
  EXPECT_EQ(-1, info.GetDeviceName(0, short_name, sizeof(short_name), id, sizeof(id)));
  char name[64];
  // Valid indexes are 0 and 1; the first one past the end fails.
  EXPECT_EQ(-1, info.GetDeviceName(2, name, sizeof(name), id, sizeof(id)));
  VideoCaptureCapability whole;
  // The id "-1" stands for the whole desktop, as wide as both displays together: 640 + 640 = 1280.
  ASSERT_EQ(0, info.GetCapability("-1", 0, whole));
  EXPECT_EQ(kScreenWidth, whole.width);
  VideoCaptureDeviceLocation location = 0;
  EXPECT_TRUE(info.GetDeviceLocation("0", &location));
  EXPECT_EQ(1, location);
}

// Probes use the coordinates of the captured screen. For "1", (100, 300) is root (740, 300),
// inside the green area, and (600, 20) is root (1240, 20), inside the blue one. The expected lumas
// are 81 for red, 145 for green, 41 for blue and 16 for black.
TEST_F(DesktopCaptureTest, EachScreenDeliversWhatWasDrawnThere) {
  struct Case {
    const char *id;
    uint32_t width;
    struct Probe {
      int x, y, luma;
    };
    std::vector<Probe> probes;
  } cases[] = {
      {"0", 640, {{100, 100, 81}, {500, 100, 16}, {100, 400, 16}}},
      {"1", 640, {{100, 300, 145}, {100, 100, 16}, {600, 20, 41}}},
      {"-1", 1280, {{100, 100, 81}, {740, 300, 145}, {1240, 40, 41}, {700, 100, 16}}},
  };
  for (const Case &c : cases) {
    // Declared before the module, so it is destroyed after it and the pointer given to Init stays
    // valid for the module's whole life.
    LastFrame observer;
    VideoCaptureDesktop module;
    ASSERT_EQ(0, module.Init(c.id, &observer, kCaptureDeviceDesktop)) << c.id;
    ASSERT_EQ(0, module.StartCapture(VideoCaptureCapability(640, 480, 30, kRawI420))) << c.id;
    ASSERT_TRUE(observer.WaitFor(2)) << c.id;
    module.StopCapture();
    const VideoFrame frame = observer.Frame();
    // The request below 1280 does not scale the picture: the "-1" case asks for 640x480 and still
    // gets 1280 columns.
    EXPECT_EQ(c.width, frame.width) << c.id;
    EXPECT_EQ(480u, frame.height) << c.id;
    EXPECT_EQ(kSourceScreen, frame.source_kind) << c.id;
    EXPECT_EQ(1, frame.screen_content) << c.id;
    for (const auto &probe : c.probes)
      EXPECT_NEAR(probe.luma, LumaAt(frame, probe.x, probe.y), 3)
          << c.id << " at " << probe.x << "," << probe.y;
    // Chroma of the colours drawn: red (90, 240), green (54, 34), blue (240, 110), black 128.
    const struct {
      int luma, u, v;
    } colours[] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {16, 128, 128}};
    // The probe's luma picks its row in the colour table, which works because the four lumas
    // differ. A new probe colour needs a row here, or its chroma goes unchecked.
    for (const auto &probe : c.probes)
      for (const auto &colour : colours)
        if (colour.luma == probe.luma) {
          EXPECT_NEAR(colour.u, ChromaAt(frame, probe.x, probe.y, false), 3) << c.id;
          EXPECT_NEAR(colour.v, ChromaAt(frame, probe.x, probe.y, true), 3) << c.id;
        }
  }
}

TEST_F(DesktopCaptureTest, AForcedFrameComesThroughTheForcedEntryOnce) {
  LastFrame observer;
  VideoCaptureDesktop module;
  ASSERT_EQ(0, module.Init("0", &observer, kCaptureDeviceDesktop));
  EXPECT_TRUE(module.IsScreenCapture());
  // Requested before the start, so the mark has to survive until the first frames are made.
  EXPECT_EQ(0, module.ForceNextFrame(true));
  ASSERT_EQ(0, module.StartCapture(VideoCaptureCapability(640, 480, 30, kRawI420)));
  ASSERT_TRUE(observer.WaitFor(3));
  module.StopCapture();
  // At least three frames have arrived by now and exactly one carries preview_only: the request is
  // used up by a single frame.
  EXPECT_EQ(1, observer.forced());
  // A second start after a stop runs again.
  ASSERT_EQ(0, module.StartCapture(VideoCaptureCapability(640, 480, 30, kRawI420)));
  ASSERT_TRUE(observer.WaitFor(5));
  module.StopCapture();
}

TEST_F(DesktopCaptureTest, SourcesAndLayoutChanges) {
  ScreenCapturerWinGdi capturer(DesktopCaptureOptions::CreateDefault());
  DesktopCapturer::SourceList sources;
  EXPECT_TRUE(capturer.GetSourceList(&sources));
  ASSERT_EQ(2u, sources.size());
  EXPECT_EQ(1, sources[1].id);
  // There are only displays 0 and 1. A refused selection leaves the capturer on its default, the
  // whole desktop, as the 1280-wide frame further down shows.
  EXPECT_FALSE(capturer.SelectSource(5));
  EXPECT_TRUE(capturer.GetScreenRect(1).equals(DesktopRect::MakeXYWH(640, 0, 640, 480)));
  EXPECT_TRUE(capturer.GetScreenRect(-1).equals(DesktopRect::MakeWH(kScreenWidth, kScreenHeight)));
  EXPECT_TRUE(capturer.GetScreenRect(7).is_empty());

  struct Keep : DesktopCapturer::Callback {
    void OnCaptureResult(DesktopCapturer::Result r, std::unique_ptr<DesktopFrame> f) override {
      result = r;
      frame = std::move(f);
    }
    // Starts as an error, so the first SUCCESS check also fails if the callback never ran.
    // Callbacks run inside CaptureFrame, which is why the checks follow it without waiting.
    DesktopCapturer::Result result = DesktopCapturer::Result::ERROR_TEMPORARY;
    std::unique_ptr<DesktopFrame> frame;
  } keep;
  capturer.Start(&keep);
  capturer.CaptureFrame();
  ASSERT_EQ(DesktopCapturer::Result::SUCCESS, keep.result);
  EXPECT_EQ(kScreenWidth, keep.frame->size().width());
  EXPECT_EQ(ScreenCapturerWinGdi::kCapturerId, keep.frame->capturer_id());
  EXPECT_GT(keep.frame->dpi().x, 0);
  ASSERT_TRUE(capturer.SelectSource(1));
  capturer.CaptureFrame();
  ASSERT_EQ(DesktopCapturer::Result::SUCCESS, keep.result);
  EXPECT_EQ(640, keep.frame->size().width());
  // The second display is gone: its rectangle is empty and the round has no frame.
  setenv(user32_desktop::kDisplaysVariable, "0,0,640,480", 1);
  // The connection is not reset after the variable changes, so this round passes only if the
  // capturer looks at the layout again by itself.
  capturer.CaptureFrame();
  EXPECT_EQ(DesktopCapturer::Result::ERROR_TEMPORARY, keep.result);
  EXPECT_FALSE(keep.frame);
  setenv(user32_desktop::kDisplaysVariable, "0,0,640,480;640,0,640,480", 1);
  // No new SelectSource is needed: the choice of display 1 outlives the failed round. The layout
  // is put back for the other tests too, as the environment belongs to the whole process.
  capturer.CaptureFrame();
  EXPECT_EQ(DesktopCapturer::Result::SUCCESS, keep.result);
}

struct CursorReports : MouseCursorMonitor::Callback {
  // The vector takes ownership of the raw pointer, and its length tells how often a shape was
  // reported.
  void OnMouseCursor(MouseCursor *cursor) override { shapes.emplace_back(cursor); }
  void OnMouseCursorPosition(MouseCursorMonitor::CursorState s, const DesktopVector &p) override {
    state = s;
    position = p;
  }
  std::vector<std::unique_ptr<MouseCursor>> shapes;
  MouseCursorMonitor::CursorState state = MouseCursorMonitor::OUTSIDE;
  DesktopVector position;
};

void WarpPointer(const std::string &display_name, int x, int y) {
  Display *display = XOpenDisplay(display_name.c_str());
  ASSERT_NE(nullptr, display);
  // With no source window, the pointer moves to (x, y) of the root window wherever it was before.
  XWarpPointer(display, 0L, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
  XSync(display, False);
  XCloseDisplay(display);
}

// Root (700, 100) is 700 - 640 = 60 columns into display 1. Display 0 starts at the root's origin,
// so its position stays (700, 100) but lies beyond its 640 columns and counts as outside.
TEST_F(DesktopCaptureTest, ThePointerIsReportedPerScreenAndComposedWhereItIs) {
  WarpPointer(server_->display(), 700, 100);
  struct Case {
    DesktopCapturer::SourceId screen;
    MouseCursorMonitor::CursorState state;
    int x, y;
  } cases[] = {{1, MouseCursorMonitor::INSIDE, 60, 100},
               {0, MouseCursorMonitor::OUTSIDE, 700, 100},
               {-1, MouseCursorMonitor::INSIDE, 700, 100}};
  for (const Case &c : cases) {
    MouseCursorMonitorWin monitor(c.screen);
    CursorReports reports;
    monitor.Init(&reports, MouseCursorMonitor::SHAPE_AND_POSITION);
    monitor.Capture();
    // The second round repeats the first with nothing moved; the shape must not be sent again.
    monitor.Capture();
    ASSERT_EQ(1u, reports.shapes.size()) << c.screen << ": the shape is reported once";
    EXPECT_GT(reports.shapes[0]->image()->size().width(), 0);
    EXPECT_EQ(c.state, reports.state) << c.screen;
    EXPECT_EQ(c.x, reports.position.x) << c.screen;
    EXPECT_EQ(c.y, reports.position.y) << c.screen;
  }

  // Composed into the second screen's frames around (60, 100); the black elsewhere stays.
  LastFrame observer;
  VideoCaptureDesktop module;
  ASSERT_EQ(0, module.Init("1", &observer, kCaptureDeviceDesktop));
  ASSERT_EQ(0, module.StartCapture(VideoCaptureCapability(640, 480, 30, kRawI420)));
  ASSERT_TRUE(observer.WaitFor(2));
  module.StopCapture();
  const VideoFrame frame = observer.Frame();
  int changed_near = 0;
  // This 50x50 box is black in the drawn pattern, luma 16, so pixels above 30 come from the
  // pointer. Asking for more than 10 keeps the test independent of the exact cursor shape.
  for (int y = 80; y < 130; ++y)
    for (int x = 40; x < 90; ++x)
      changed_near += LumaAt(frame, x, y) > 30;
  EXPECT_GT(changed_near, 10);
  EXPECT_NEAR(16, LumaAt(frame, 300, 100), 3);
}

// Paints over the shared root window; the caller has to redraw the pattern afterwards.
void FillOnRoot(const std::string &display_name, unsigned long colour, int x, int y, int width,
                int height) {
  Display *display = XOpenDisplay(display_name.c_str());
  ASSERT_NE(nullptr, display);
  const Window root = DefaultRootWindow(display);
  GC gc = XCreateGC(display, root, 0, nullptr);
  XSetForeground(display, gc, colour);
  XFillRectangle(display, root, gc, x, y, static_cast<unsigned>(width),
                 static_cast<unsigned>(height));
  XFreeGC(display, gc);
  XSync(display, False);
  XCloseDisplay(display);
}

// Expected rectangles are the painted ones widened to a 32-pixel grid. Columns 100 to 150 and rows
// 40 to 70 become 96 to 160 and 32 to 96, four touching blocks reported as one rectangle. In the
// last case only columns 630 to 640 belong to display 0, giving 608 to 640.
TEST_F(DesktopCaptureTest, ChangeDetectionReportsTheRepaintedBlocks) {
  DesktopCaptureOptions options = DesktopCaptureOptions::CreateDefault();
  options.detectUpdatedRegion = true;
  std::unique_ptr<DesktopCapturer> capturer = CreateScreenCapturer(options);
  ASSERT_TRUE(capturer->SelectSource(0));
  struct Keep : DesktopCapturer::Callback {
    void OnCaptureResult(DesktopCapturer::Result, std::unique_ptr<DesktopFrame> f) override {
      frame = std::move(f);
    }
    std::unique_ptr<DesktopFrame> frame;
  } keep;
  capturer->Start(&keep);
  struct Case {
    int x, y, width, height;
    std::vector<std::vector<int>> blocks;
  } cases[] = {
      {100, 40, 50, 30, {{96, 32, 160, 96}}},
      {0, 470, 10, 10, {{0, 448, 32, 480}}},
      {630, 0, 20, 10, {{608, 0, 640, 32}}}, // the part on the second display is not this one's
  };
  // The first frame has nothing to be compared with, so its region is not checked; it only sets
  // the baseline.
  capturer->CaptureFrame();
  ASSERT_TRUE(keep.frame);
  unsigned long colour = 0x123456;
  for (const Case &c : cases) {
    // Nothing was painted since the previous capture, so the region must be empty. This also makes
    // the current picture the baseline for the fill that follows.
    capturer->CaptureFrame();
    ASSERT_TRUE(keep.frame);
    EXPECT_TRUE(keep.frame->updated_region().is_empty()) << c.x << "," << c.y;
    FillOnRoot(server_->display(), colour++, c.x, c.y, c.width, c.height);
    capturer->CaptureFrame();
    ASSERT_TRUE(keep.frame);
    std::vector<std::vector<int>> blocks;
    for (const DesktopRect &r : keep.frame->updated_region().Rectangles())
      blocks.push_back({r.left(), r.top(), r.right(), r.bottom()});
    EXPECT_EQ(c.blocks, blocks) << c.x << "," << c.y;
  }
  // The other tests of the suite probe the same root window, so the pattern is restored.
  Draw();
}

// Stands outside the fixture because it needs no server. Init and StartCapture still return 0
// without a display; the absence shows only as zero devices and no frames.
TEST(DesktopWithoutXTest, NoServerMeansNoScreensAndNoFrames) {
  setenv("DISPLAY", ":65000", 1);
  // Drops a connection left by earlier tests, which would otherwise hide the changed DISPLAY.
  user32_desktop::ResetConnection();
  DeviceInfoDesktop info(0);
  ASSERT_EQ(0, info.Init());
  EXPECT_EQ(0u, info.DeviceCount());
  LastFrame observer;
  {
    VideoCaptureDesktop module;
    ASSERT_EQ(0, module.Init("0", &observer, kCaptureDeviceDesktop));
    ASSERT_EQ(0, module.StartCapture(VideoCaptureCapability(640, 480, 30, kRawI420)));
    // Passes only after the whole wait has run out, so this test is slow by design.
    EXPECT_FALSE(observer.WaitFor(1));
    module.StopCapture();
  }
  unsetenv("DISPLAY");
  user32_desktop::ResetConnection();
}

// Leading blanks, a sign and trailing letters are accepted, so "1abc" is 1. Text without a number,
// a null pointer and values outside 32 bits give 0, the first display: 2147483648 is one too large
// and becomes 0 instead of being clamped. The smallest value is written as a subtraction because
// 2147483648 does not fit an int.
TEST(DesktopDeviceIdTest, IdsParseAsDisplayIndexes) {
  struct Case {
    const char *id;
    int32_t index;
  } cases[] = {{"1", 1},
               {" 1", 1},
               {"1abc", 1},
               {"abc", 0},
               {"", 0},
               {"-1", -1},
               {"+2", 2},
               {"2147483647", 2147483647},
               {"2147483648", 0},
               {"-2147483648", -2147483647 - 1},
               {"99999999999", 0},
               {nullptr, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(c.index, ParseDesktopDeviceId(c.id)) << (c.id ? c.id : "null");
}

} // namespace
} // namespace webrtc
