/*
 * Checks ViewGeometry through its public calls: how fit values are mapped, cycled and stepped, how
 * rectangles and fit values change over time, and where floating tiles settle. WideTile and
 * FloatingTile build the starting tiles of the zoom and floating cases. Tests that pass a nonzero
 * duration create a ScopedFakeClock before the tile and move time with AdvanceTimeMillis; the
 * others pass 0 and see the final state at once. ViewGeometry ends a finished animation when its
 * value is read, so GetRect or GetZoom has to run before a check that the animation is over.
 */
#include "render/geometry/view_geometry.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "testing/fake_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;

// The initialiser lists passed as `expected` follow ViewRect's field order x0, x1, y0, y1, not
// SetRect's x0, y0, x1, y1. The tolerance absorbs float rounding, which ViewRect's operator==
// would not.
void ExpectRect(const ViewRect &actual, const ViewRect &expected, const char *name) {
  EXPECT_NEAR(actual.x0, expected.x0, 1e-5) << name;
  EXPECT_NEAR(actual.x1, expected.x1, 1e-5) << name;
  EXPECT_NEAR(actual.y0, expected.y0, 1e-5) << name;
  EXPECT_NEAR(actual.y1, expected.y1, 1e-5) << name;
}

// A 16:9 picture tiled over the whole 640 x 480 window: filling it keeps 0.75 of the picture.
ViewGeometry WideTile() {
  ViewGeometry tile;
  tile.SetViewSize(kWidth, kHeight);
  tile.SetFrameSize(1280, 720, 1, nullptr);
  // The zoom is left at its initial 1, fill, which the point conversion test relies on.
  tile.SetRect(0, 0, 1, 1, 0);
  return tile;
}

// A 4:3 floating tile in the 640 x 480 window.
ViewGeometry FloatingTile() {
  ViewGeometry tile;
  tile.SetViewSize(kWidth, kHeight);
  tile.SetFrameSize(kWidth, kHeight, 1, nullptr);
  // There is no SetRect call: the switch to floating gives the tile its first rectangle, at the
  // default anchor 8.
  tile.SetMode(ViewGeometry::kFloating, 0);
  return tile;
}

TEST(ViewGeometryZoomTest, NoneIsKeptByEverySetter) {
  talk_base::ScopedFakeClock clock;
  ViewGeometry tile = WideTile();
  // -3 is stored as kZoomNone, which is -1. The check below is an ASSERT because the rest of the
  // test needs that starting state.
  tile.SetZoom(-3, 0);
  ASSERT_EQ(tile.GetZoom(), ViewGeometry::kZoomNone);
  tile.SetZoom(1, 100);
  EXPECT_EQ(tile.GetZoom(), ViewGeometry::kZoomNone) << "SetZoom";
  tile.CycleZoom(100);
  EXPECT_EQ(tile.GetZoom(), ViewGeometry::kZoomNone) << "CycleZoom";
  tile.WheelZoom(3, 0);
  EXPECT_EQ(tile.GetZoom(), ViewGeometry::kZoomNone) << "WheelZoom";
}

TEST(ViewGeometryZoomTest, SetZoomMapsValues) {
  // 1.5 and 7 end at fill, while exactly 2 is kZoomAuto and resolves to a number: the window's 4/3
  // over the picture's 16/9 is 0.75.
  struct Case {
    float value;
    float expected;
  } cases[] = {{0, 0}, {0.4f, 0.4f}, {1, 1}, {1.5f, 1}, {2, 0.75f}, {7, 1}};
  for (const Case &c : cases) {
    ViewGeometry tile = WideTile();
    tile.SetZoom(c.value, 0);
    EXPECT_NEAR(tile.GetZoom(), c.expected, 1e-6) << c.value;
  }
}

TEST(ViewGeometryZoomTest, CycleGoesFitAutomaticFillFit) {
  ViewGeometry tile = WideTile();
  tile.SetZoom(ViewGeometry::kZoomFit, 0);
  tile.CycleZoom(0);
  EXPECT_NEAR(tile.GetZoom(), 0.75f, 1e-6) << "automatic";
  // Automatic is reported as the resolved 0.75, not as kZoomAuto; the next step leads from there
  // to fill.
  tile.CycleZoom(0);
  EXPECT_EQ(tile.GetZoom(), ViewGeometry::kZoomFill);
  tile.CycleZoom(0);
  EXPECT_EQ(tile.GetZoom(), ViewGeometry::kZoomFit);
}

TEST(ViewGeometryZoomTest, WheelStepsAndChangeOverTime) {
  talk_base::ScopedFakeClock clock;
  ViewGeometry tile = WideTile();
  tile.SetZoom(0.5f, 0);
  // One wheel step is worth 0.1, so 0.5 + 2 * 0.1 = 0.7. Twenty steps down would reach -1.3, but
  // the value stops at fit, 0, and does not turn into kZoomNone.
  tile.WheelZoom(2, 0);
  EXPECT_NEAR(tile.GetZoom(), 0.7f, 1e-6);
  tile.WheelZoom(-20, 0);
  EXPECT_EQ(tile.GetZoom(), 0);
  tile.SetZoom(1, 200);
  clock.AdvanceTimeMillis(50);
  // The change is linear from 0 to 1, so 50 of 200 ms gives 0.25.
  EXPECT_NEAR(tile.GetZoom(), 0.25f, 1e-6);
  EXPECT_FALSE(tile.IsOptionActive()) << "a fit change is running";
  clock.AdvanceTimeMillis(150);
  // This read at the full 200 ms also ends the change. IsOptionActive only looks at the flag, so
  // it has to be asked afterwards.
  EXPECT_EQ(tile.GetZoom(), 1);
  tile.SetOption(true);
  EXPECT_TRUE(tile.IsOptionActive());
}

TEST(ViewGeometryMoveTest, MidwayAtHalfTimeAcrossTheClockWrap) {
  // The second start lies 50 ms before the low 32 bits wrap, so the wrap falls in the first half
  // of the move. The third lies 101 ms before, so it falls between the midway and the end reads.
  const int64_t starts[] = {talk_base::FakeClock::kDefaultStartMillis, 0xFFFFFFFFll - 49,
                            0x1FFFFFFFFll - 100};
  for (int64_t start : starts) {
    talk_base::ScopedFakeClock clock(start);
    ViewGeometry tile;
    tile.SetRect(0, 0, 0.5f, 0.5f, 0);
    tile.SetRect(0.5f, 0.5f, 1, 1, 200);
    EXPECT_TRUE(tile.IsAnimating()) << start;
    clock.AdvanceTimeMillis(100);
    // Halfway, x0 is (0 + 0.5) / 2 = 0.25 and x1 is (0.5 + 1) / 2 = 0.75.
    ExpectRect(tile.GetRect(), {0.25f, 0.75f, 0.25f, 0.75f}, "midway");
    EXPECT_TRUE(tile.IsAnimating()) << start;
    clock.AdvanceTimeMillis(100);
    ExpectRect(tile.GetRect(), {0.5f, 1, 0.5f, 1}, "end");
    // IsAnimating returns the flag that GetRect has just cleared; asked before that read, it would
    // still be true.
    EXPECT_FALSE(tile.IsAnimating()) << start;
  }
}

TEST(ViewGeometryMoveTest, SetRectToTheShownRectangleStartsNoMove) {
  talk_base::ScopedFakeClock clock;
  ViewGeometry tile;
  EXPECT_FALSE(tile.IsPlaced());
  tile.SetRect(0.1f, 0.2f, 0.3f, 0.4f, 0);
  EXPECT_TRUE(tile.IsPlaced());
  tile.SetRect(0.1f, 0.2f, 0.3f, 0.4f, 300);
  // No time passes after the 300 ms call, so a move started by it would still show here.
  EXPECT_FALSE(tile.IsAnimating());
  ExpectRect(tile.GetRect(), {0.1f, 0.3f, 0.2f, 0.4f}, "argument order x0, y0, x1, y1");
}

TEST(ViewGeometryFloatingTest, FirstFloatingAreaIsTheMeanOfTheDefaultLimits) {
  ViewGeometry tile = FloatingTile();
  const ViewRect rect = tile.GetRect();
  // The mean is 0.075625 of the window, 0.275 x 0.275 in normalized units or 176 x 132 pixels.
  // This is why the aspect check below multiplies by the window's size first.
  EXPECT_NEAR(rect.Width() * rect.Height(), (1.0f / 32 + 0.12f) / 2, 1e-5);
  EXPECT_NEAR(rect.Width() * kWidth / (rect.Height() * kHeight), 4.0f / 3, 1e-4);
  // Anchor 8: the bottom-right corner.
  EXPECT_NEAR(rect.x1, 1, 1e-6);
  EXPECT_NEAR(rect.y1, 1, 1e-6);
}

TEST(ViewGeometryFloatingTest, AnchorsTouchTheAllowedArea) {
  // Margins left 64, top 48, right 128, bottom 96.
  const ViewRect area{0.1f, 0.8f, 0.1f, 0.8f};
  // The flags name the edges compared with `area`. Unset ones are not checked: anchors 1 and 7
  // test just the vertical edge, 3 and 5 just the horizontal one.
  struct Case {
    uint32_t anchor;
    bool left, right, top, bottom, centred;
  } cases[] = {
      {0, true, false, true, false, false},  {1, false, false, true, false, false},
      {2, false, true, true, false, false},  {3, true, false, false, false, false},
      {5, false, true, false, false, false}, {6, true, false, false, true, false},
      {7, false, false, false, true, false}, {8, false, true, false, true, false},
      {10, false, false, false, true, true},
  };
  for (const Case &c : cases) {
    ViewGeometry tile = FloatingTile();
    // Across, 64 / 640 = 0.1 and 1 - 128 / 640 = 0.8; down, 48 / 480 = 0.1 and 1 - 96 / 480 = 0.8.
    tile.SetMargins(64, 48, 128, 96, 0);
    tile.SetAnchor(c.anchor, 0);
    EXPECT_EQ(tile.GetAnchor(), c.anchor);
    const ViewRect rect = tile.GetRect();
    if (c.left) {
      EXPECT_NEAR(rect.x0, area.x0, 1e-5) << c.anchor;
    }
    if (c.right) {
      EXPECT_NEAR(rect.x1, area.x1, 1e-5) << c.anchor;
    }
    if (c.top) {
      EXPECT_NEAR(rect.y0, area.y0, 1e-5) << c.anchor;
    }
    if (c.bottom) {
      EXPECT_NEAR(rect.y1, area.y1, 1e-5) << c.anchor;
    }
    if (c.centred) {
      EXPECT_NEAR(rect.CentreX(), area.CentreX(), 1e-5) << c.anchor;
    }
  }
  ViewGeometry tile = FloatingTile();
  tile.SetAnchor(11, 0);
  EXPECT_EQ(tile.GetAnchor(), ViewGeometry::kAnchorBottomRight) << "anchors above 10 are ignored";
}

TEST(ViewGeometryFloatingTest, NearestAnchorOfTheExactCentreIsBottomRight) {
  ViewGeometry tile = FloatingTile();
  // Moves the anchor away from its default 8, so that the 8 returned below has to come from the
  // snap.
  tile.SetAnchor(0, 0);
  tile.SetRect(0.4f, 0.4f, 0.6f, 0.6f, 0);
  ASSERT_NEAR(tile.GetRect().CentreX(), 0.5f, 1e-6);
  ASSERT_NEAR(tile.GetRect().CentreY(), 0.5f, 1e-6);
  EXPECT_EQ(tile.SnapToNearestAnchor(0), 8u);
  EXPECT_NEAR(tile.GetRect().x1, 1, 1e-6);
  EXPECT_NEAR(tile.GetRect().y1, 1, 1e-6);

  tile.SetRect(0, 0, 0.2f, 0.2f, 0);
  EXPECT_EQ(tile.SnapToNearestAnchor(0), 0u);
  EXPECT_NEAR(tile.GetRect().x0, 0, 1e-6);
  EXPECT_NEAR(tile.GetRect().y0, 0, 1e-6);
}

TEST(ViewGeometryFloatingTest, AreaStaysWithinTheLimits) {
  ViewGeometry tile = FloatingTile();
  const float window = static_cast<float>(kWidth * kHeight);
  // On a floating tile the wheel changes the area. Of the window's 307200 pixels, 0.12 is 36864
  // and 1/32 is 9600; the tolerance is one pixel of area.
  tile.WheelZoom(100, 0);
  EXPECT_NEAR(tile.GetRect().Width() * tile.GetRect().Height() * window, window * 0.12f, 1);
  tile.WheelZoom(-10, 0);
  EXPECT_NEAR(tile.GetRect().Width() * tile.GetRect().Height() * window, window / 32, 1);
  // Dragging the top-left handle to the window's corner makes the largest tile, corner kept.
  const ViewRect before = tile.GetRect();
  tile.ResizeByHandle(0, 0, 0);
  const ViewRect after = tile.GetRect();
  EXPECT_NEAR(after.Width() * after.Height() * window, window * 0.12f, 1);
  EXPECT_NEAR(after.x1, before.x1, 1e-5);
  EXPECT_NEAR(after.y1, before.y1, 1e-5);
}

TEST(ViewGeometryFloatingTest, WindowResizeKeepsThePixelArea) {
  ViewGeometry tile = FloatingTile();
  // Limits of their own: the default ones grow with the window.
  tile.SetMinArea(1000);
  // The tile covers 0.075625 * 307200 = 23232 pixels. In the 1280 x 960 window the default minimum
  // of 1/32 would be 38400 and enlarge it.
  tile.SetMaxArea(1000000);
  const ViewRect before = tile.GetRect();
  const float area = before.Width() * before.Height() * kWidth * kHeight;
  tile.SetViewSize(kWidth * 2, kHeight * 2);
  const ViewRect after = tile.GetRect();
  EXPECT_NEAR(after.Width() * after.Height() * kWidth * kHeight * 4, area, 1);
  EXPECT_NEAR(after.x1, 1, 1e-6);
  EXPECT_NEAR(after.y1, 1, 1e-6);
  tile.SetViewSize(0, 0);
  ExpectRect(tile.GetRect(), after, "a window without size keeps the rectangle");
}

TEST(ViewGeometryTest, FrameSizeReportsChanges) {
  ViewGeometry tile;
  // Starts as true, so the false below shows that the call wrote it even for a size with a zero
  // side.
  bool changed = true;
  tile.SetFrameSize(0, 480, 1, &changed);
  EXPECT_FALSE(changed);
  tile.SetFrameSize(640, 480, 1, &changed);
  EXPECT_TRUE(changed);
  tile.SetFrameSize(640, 480, 1, &changed);
  EXPECT_FALSE(changed);
  // The size is the same, so the has_video argument alone counts as a change; the aspect stays
  // 4:3.
  tile.SetFrameSize(640, 480, 0, &changed);
  EXPECT_TRUE(changed);
  EXPECT_NEAR(tile.GetAspect(), 4.0f / 3, 1e-6);
  tile.SetAspectOverride(2);
  EXPECT_EQ(tile.GetAspect(), 2);
  tile.SetAspectOverride(0);
  EXPECT_NEAR(tile.GetAspect(), 4.0f / 3, 1e-6);
}

TEST(ViewGeometryTest, FlagsAreStoredInTheirOrder) {
  ViewGeometry tile;
  tile.SetFlags(1, 2, 3);
  EXPECT_EQ(tile.GetFlagA(), 1);
  EXPECT_EQ(tile.GetFlagC(), 2);
  EXPECT_EQ(tile.GetFlagB(), 3);
  ViewGeometry other;
  tile.SwapFlags(other);
  EXPECT_EQ(other.GetFlagB(), 3);
  EXPECT_EQ(tile.GetFlagB(), 0);
}

TEST(ViewGeometryTest, PointsBetweenWindowAndPicture) {
  ViewGeometry tile = WideTile();
  // Filled: the window's left edge shows the picture at 0.125, its centre the picture's centre.
  const ViewPoint left = tile.WindowPointToFrame(0, 240);
  // The window point is in pixels, so y is 240 / 480 = 0.5. The picture loses (1 - 0.75) / 2 =
  // 0.125 on each side.
  EXPECT_NEAR(left.x, 0.125f, 1e-5);
  EXPECT_NEAR(left.y, 0.5f, 1e-5);
  const ViewPoint back = tile.FramePointToWindow(0.125f, 0.5f);
  // The way back yields normalized window coordinates: the middle is 0.5, not 240.
  EXPECT_NEAR(back.x, 0, 1e-5);
  EXPECT_NEAR(back.y, 0.5f, 1e-5);
  ViewGeometry unsized;
  const ViewPoint none = unsized.WindowPointToFrame(10, 10);
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
}

} // namespace
} // namespace webrtc
