// Every frame size the desktop capturer makes, through the capturer, the change detector and the
// cursor composer on a real X server: an odd and a one-pixel screen, display layouts with odd,
// thin, overlapping, negative and off-screen displays, layouts changing between rounds, and the
// pointer (two hotspots) at every corner and edge. The chain's precondition check aborts the
// process, so finishing is the proof; each round also gives a frame of its display's size with a
// change region inside it, or no frame.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/user32/desktop.h"
#include "testing/xvfb_server.h"
#include "video/capture/desktop/desktop_and_cursor_composer.h"
#include "video/capture/desktop/mouse_cursor_monitor_win.h"
#include "video/capture/desktop/screen_capturer_win_gdi.h"

// Last: Xlib defines names such as None and Bool as macros.
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

namespace webrtc {
namespace {

constexpr unsigned long kGrey = 0x808080;

// An Xvfb screen painted grey, this process's desktop while it lives, and a connection of the
// test's own that moves the pointer and sets the root window's cursor.
class GreyScreen {
public:
  bool Start(int width, int height) {
    if (!talk_base::XvfbServer::Available() || !server_.Start(width, height))
      return false;
    setenv("DISPLAY", server_.display().c_str(), 1);
    user32_desktop::ResetConnection();
    display_ = XOpenDisplay(server_.display().c_str());
    if (display_ == nullptr)
      return false;
    root_ = DefaultRootWindow(display_);
    GC gc = XCreateGC(display_, root_, 0, nullptr);
    XSetForeground(display_, gc, kGrey);
    XFillRectangle(display_, root_, gc, 0, 0, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
    XFreeGC(display_, gc);
    XSync(display_, False);
    return true;
  }
  ~GreyScreen() {
    user32_desktop::ResetConnection();
    unsetenv(user32_desktop::kDisplaysVariable);
    unsetenv("DISPLAY");
    if (display_ != nullptr)
      XCloseDisplay(display_);
  }
  void SetCursor(unsigned shape) {
    const Cursor cursor = XCreateFontCursor(display_, shape);
    XDefineCursor(display_, root_, cursor);
    XFreeCursor(display_, cursor);
    XSync(display_, False);
  }
  void MovePointer(int x, int y) {
    XWarpPointer(display_, 0L, root_, 0, 0, 0, 0, x, y);
    XSync(display_, False);
  }

private:
  talk_base::XvfbServer server_;
  Display *display_ = nullptr;
  Window root_ = 0;
};

std::string LayoutName(const char *displays) { return displays ? displays : "monitors"; }

void SetLayout(const char *displays) {
  if (displays != nullptr)
    setenv(user32_desktop::kDisplaysVariable, displays, 1);
  else
    unsetenv(user32_desktop::kDisplaysVariable);
}

// Checks each round's frame against the rectangle its display has now.
class RoundChecker : public DesktopCapturer::Callback {
public:
  explicit RoundChecker(DesktopCapturer::SourceId source) : source_(source) {}

  void OnCaptureResult(DesktopCapturer::Result result,
                       std::unique_ptr<DesktopFrame> frame) override {
    const DesktopRect screen =
        ScreenCapturerWinGdi(DesktopCaptureOptions::CreateDefault()).GetScreenRect(source_);
    if (result != DesktopCapturer::Result::SUCCESS) {
      EXPECT_FALSE(frame) << where_;
      return;
    }
    ASSERT_TRUE(frame) << where_;
    EXPECT_TRUE(frame->size().equals(screen.size())) << where_;
    for (const DesktopRect &changed : frame->updated_region().Rectangles())
      EXPECT_TRUE(DesktopRect::MakeSize(frame->size()).ContainsRect(changed)) << where_;
    // The cursor's white outline over the grey screen.
    for (int y = 0; y < frame->size().height() && !pointer_seen_; ++y)
      for (int x = 0; x < frame->size().width(); ++x)
        if (frame->GetFrameDataAtPos(DesktopVector(x, y))[0] == 0xFF)
          pointer_seen_ = true;
  }
  void set_where(const std::string &where) { where_ = where; }
  bool pointer_seen() const { return pointer_seen_; }

private:
  const DesktopCapturer::SourceId source_;
  std::string where_;
  bool pointer_seen_ = false;
};

// The capturer with change detection and the pointer composed, as the desktop device runs it.
std::unique_ptr<DesktopCapturer> MakeChain(DesktopCapturer::SourceId source) {
  DesktopCaptureOptions options = DesktopCaptureOptions::CreateDefault();
  options.detectUpdatedRegion = true;
  std::unique_ptr<DesktopCapturer> screen = CreateScreenCapturer(options);
  screen->SelectSource(source);
  return std::make_unique<DesktopAndCursorComposer>(
      std::move(screen), CreateMouseCursorMonitorForScreen(options, source));
}

// Corners, edge middles and centre of `area`, and the root's own corners.
std::vector<DesktopVector> PointerPlaces(const DesktopRect &area, const DesktopSize &root) {
  std::vector<DesktopVector> places = {{0, 0}, {root.width() - 1, root.height() - 1}};
  const int32_t xs[] = {area.left(), area.left() + area.width() / 2, area.right() - 1};
  const int32_t ys[] = {area.top(), area.top() + area.height() / 2, area.bottom() - 1};
  for (int32_t y : ys)
    for (int32_t x : xs)
      places.push_back({x, y});
  return places;
}

struct Screen {
  int width, height;
  std::vector<const char *> layouts; // null: the server's own monitors
};

const Screen kScreens[] = {
    {643,
     357,
     {nullptr, "0,0,1,1", "0,0,321,357;321,0,322,357", "0,0,643,1;0,356,1,1", "642,356,1,1",
      "100,50,200,100;150,80,300,200", "600,300,100,100", "700,0,50,50", "-20,-10,40,30"}},
    {1, 1, {nullptr}},
};

TEST(DesktopChainSizesTest, EveryDisplaySizeAndPointerPlaceStaysInsideTheFrames) {
  for (const Screen &screen : kScreens) {
    GreyScreen server;
    ASSERT_TRUE(server.Start(screen.width, screen.height)) << "Xvfb did not start";
    const DesktopSize root(screen.width, screen.height);
    for (const char *layout : screen.layouts) {
      SetLayout(layout);
      DesktopCapturer::SourceList sources;
      ScreenCapturerWinGdi(DesktopCaptureOptions::CreateDefault()).GetSourceList(&sources);
      std::vector<DesktopCapturer::SourceId> ids = {-1};
      for (const DesktopCapturer::Source &source : sources)
        ids.push_back(source.id);
      ids.push_back(static_cast<DesktopCapturer::SourceId>(sources.size())); // no such display
      for (DesktopCapturer::SourceId id : ids) {
        const DesktopRect area =
            ScreenCapturerWinGdi(DesktopCaptureOptions::CreateDefault()).GetScreenRect(id);
        for (unsigned shape : {XC_top_left_corner, XC_bottom_right_corner}) {
          server.SetCursor(shape);
          // A display that is not there leaves the capturer on the whole desktop.
          RoundChecker checker(area.is_empty() ? -1 : id);
          std::unique_ptr<DesktopCapturer> chain = MakeChain(id);
          chain->Start(&checker);
          for (const DesktopVector &place : PointerPlaces(area, root)) {
            server.MovePointer(place.x, place.y);
            checker.set_where(std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                              " [" + LayoutName(layout) + "] display " + std::to_string(id) +
                              ", pointer " + std::to_string(place.x) + "," +
                              std::to_string(place.y));
            chain->CaptureFrame();
          }
          DesktopRect visible = area;
          visible.IntersectWith(DesktopRect::MakeSize(root));
          if (visible.width() >= 32 && visible.height() >= 32) {
            EXPECT_TRUE(checker.pointer_seen()) << LayoutName(layout) << " display " << id;
          }
        }
      }
    }
  }
}

// One chain per display while the layout changes under it round after round.
TEST(DesktopChainSizesTest, FramesFollowTheLayoutFromRoundToRound) {
  GreyScreen server;
  ASSERT_TRUE(server.Start(kScreens[0].width, kScreens[0].height)) << "Xvfb did not start";
  server.SetCursor(XC_top_left_corner);
  server.MovePointer(kScreens[0].width - 1, kScreens[0].height - 1);
  for (DesktopCapturer::SourceId id : {-1, 0, 1}) {
    SetLayout(kScreens[0].layouts[2]); // two displays to choose from
    RoundChecker checker(id);
    std::unique_ptr<DesktopCapturer> chain = MakeChain(id);
    chain->Start(&checker);
    for (int pass = 0; pass < 2; ++pass) {
      for (const char *layout : kScreens[0].layouts) {
        SetLayout(layout);
        checker.set_where("display " + std::to_string(id) + " [" + LayoutName(layout) + "]");
        chain->CaptureFrame();
      }
    }
  }
}

} // namespace
} // namespace webrtc
