#include "render/layout/render_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/user32/user32.h"
#include "render/geometry/tile_layout.h"
#include "render/layout/layout_manager_impl.h"
#include "testing/fake_clock.h"
#include "testing/fake_render_module.h"

namespace webrtc {
namespace {

FakeRenderModule *made_module = nullptr;
bool module_starts = true;

VideoRenderModule *MakeFakeModule(void *, void *, void *, CriticalSectionWrapper *) {
  made_module = new FakeRenderModule;
  made_module->start_result = module_starts;
  return made_module;
}

VideoRenderModule *MakeNoModule(void *, void *, void *, CriticalSectionWrapper *) {
  return nullptr;
}

class RecordingWindowObserver : public RenderWindowObserver {
public:
  bool AddFrameSink(const std::string &name, ViEFrameCallback *) override {
    events.push_back("sink+ " + name);
    return true;
  }
  bool RemoveFrameSink(const std::string &name, ViEFrameCallback *) override {
    events.push_back("sink- " + name);
    return true;
  }
  void OnMouseTap(void *, const std::string &name, voip2::MouseTap tap,
                  voip2::ViewArea area) override {
    events.push_back("tap " + name + " " + std::to_string(tap) + " " + std::to_string(area));
  }
  void OnButtonPressed(void *, const std::string &name, voip::ButtonType button) override {
    events.push_back("button " + name + " " + std::to_string(button));
  }
  void OnContentAspectChanged(void *, float aspect) override { aspects.push_back(aspect); }
  void OnVideoStreamChanged(void *, const std::string &name, bool present) override {
    events.push_back("video " + name + (present ? " on" : " off"));
  }
  void OnPreviewPointTapped(void *, float, float) override { events.push_back("point"); }
  void OnPreviewScaleChanged(void *, float value) override { levels.push_back(value); }
  void OnPreviewAnchorChanged(void *, int32_t anchor) override { anchors.push_back(anchor); }

  std::vector<std::string> events;
  std::vector<float> aspects;
  std::vector<float> levels;
  std::vector<int32_t> anchors;
};

VideoFrame Solid(uint32_t width, uint32_t height) {
  VideoFrame frame(kVideoI420);
  const uint32_t size = I420BufferSize(width, height);
  frame.VerifyAndAllocate(size);
  frame.SetLength(size);
  frame.width = width;
  frame.height = height;
  return frame;
}

class RenderWindowTest : public testing::Test {
protected:
  RenderWindowTest() { Make(layout::WindowSettings()); }

  void Make(const layout::WindowSettings &settings) {
    window_.reset();
    window_ = RenderWindow::Create(&view_, &observer_, settings, &MakeFakeModule);
    module_ = made_module;
  }

  // One composition, the way the draw thread asks every stream.
  std::vector<FakeDrawn> Compose() {
    module_->Compose();
    return module_->Compose();
  }

  // A connected tile with video, showing its frames.
  void Show(const std::string &name, uint32_t width = 320, uint32_t height = 240) {
    window_->SetPeerState(name, 7, false, true, true);
    Frame(name, width, height);
  }

  // Peer frames reach the tiles as the render manager would hand them.
  void Frame(const std::string &name, uint32_t width, uint32_t height) {
    std::lock_guard<std::recursive_mutex> hold(module_->streams_lock);
    for (auto &stream : module_->streams) {
      if (stream.second->name == name) {
        VideoFrame frame = Solid(width, height);
        static_cast<ChannelRender *>(stream.second->feedback)->DeliverFrame(frame);
      }
    }
  }

  talk_base::ScopedFakeClock clock_;
  int view_ = 0;
  RecordingWindowObserver observer_;
  FakeRenderModule *module_ = nullptr;
  std::unique_ptr<RenderWindow> window_;
};

TEST(RenderWindowCreateTest, NoModuleOrNoStartGivesNoWindow) {
  RecordingWindowObserver observer;
  int view = 0;
  EXPECT_EQ(RenderWindow::Create(&view, &observer, layout::WindowSettings(), &MakeNoModule),
            nullptr);
  EXPECT_EQ(RenderWindow::Create(&view, &observer, layout::WindowSettings(), nullptr), nullptr);
  module_starts = false;
  EXPECT_EQ(RenderWindow::Create(&view, &observer, layout::WindowSettings(), &MakeFakeModule),
            nullptr);
  module_starts = true;
  EXPECT_TRUE(observer.events.empty());
}

TEST_F(RenderWindowTest, WindowSwitchesRefuseNamesQuietly) {
  layout::WindowSettings settings;
  settings.record.no_self_view = 1;
  Make(settings);
  EXPECT_TRUE(window_->AddChannel("@preview", true));
  EXPECT_EQ(window_->TileSlot("@preview"), UINT32_MAX);
  settings.record.no_self_view = 0;
  settings.record.self_view_only = 1;
  Make(settings);
  EXPECT_TRUE(window_->AddChannel("alice", true));
  EXPECT_EQ(window_->TileSlot("alice"), UINT32_MAX);
  EXPECT_TRUE(window_->AddChannel("@preview", true));
  EXPECT_EQ(window_->TileSlot("@preview"), 0u);
}

TEST_F(RenderWindowTest, SameNameTwiceFailsAndKeepsTheFirstTile) {
  ASSERT_TRUE(window_->AddChannel("alice", true));
  EXPECT_FALSE(window_->AddChannel("alice", true));
  EXPECT_FALSE(window_->AddChannel("@background", true));
  EXPECT_EQ(observer_.events, std::vector<std::string>{"sink+ alice"});
}

TEST_F(RenderWindowTest, SelfViewFloatsBottomRightOverThePeer) {
  window_->AddChannel("alice", true);
  window_->AddChannel("@preview", true);
  Show("alice", 320, 240);
  Show("@preview", 160, 120);
  Compose();
  EXPECT_EQ(window_->floating_name(), "@preview");
  EXPECT_EQ(window_->TileSlot("alice"), 0u);
  EXPECT_EQ(window_->TileSlot("@preview"), 1u);
  ViewRect peer, self;
  ASSERT_TRUE(window_->TileRect("alice", &peer));
  ASSERT_TRUE(window_->TileRect("@preview", &self));
  EXPECT_FLOAT_EQ(peer.x0, 0);
  EXPECT_FLOAT_EQ(peer.x1, 1);
  EXPECT_GT(self.x0, 0.5f);
  EXPECT_GT(self.y0, 0.5f);
  EXPECT_LE(self.x1, 1.f);
  EXPECT_LE(self.y1, 1.f);
  EXPECT_LT(window_->Depth("@preview"), window_->Depth("alice"));
  // The self-view keeps floating once the peer is gone.
  window_->RemoveChannel("alice", true);
  Compose();
  EXPECT_EQ(window_->floating_name(), "@preview");
  EXPECT_EQ(window_->TileSlot("@preview"), 0u);
}

TEST_F(RenderWindowTest, SlotsStayAPermutationThroughAddsAndRemoves) {
  const std::vector<std::pair<bool, std::string>> steps = {
      {true, "a"}, {true, "b"},  {true, "@preview"},  {true, "c"}, {false, "b"},
      {true, "d"}, {false, "a"}, {false, "@preview"}, {true, "e"}, {false, "d"}};
  std::set<std::string> present;
  for (const auto &step : steps) {
    SCOPED_TRACE(step.second);
    if (step.first) {
      window_->AddChannel(step.second, true);
      present.insert(step.second);
    } else {
      window_->RemoveChannel(step.second, true);
      present.erase(step.second);
    }
    std::set<uint32_t> slots;
    for (const std::string &name : present)
      slots.insert(window_->TileSlot(name));
    ASSERT_EQ(slots.size(), present.size());
    EXPECT_EQ(*slots.rbegin(), present.size() - 1);
    if (present.count("@preview")) {
      EXPECT_EQ(window_->TileSlot("@preview"), present.size() - 1); // it floats: highest slot
    }
  }
}

TEST_F(RenderWindowTest, EmptyViewPlacesNothing) {
  module_->view_width = 0;
  module_->view_height = 0;
  window_->AddChannel("alice", true);
  Show("alice", 320, 240);
  EXPECT_TRUE(Compose().empty());
  EXPECT_TRUE(window_->slots().empty());
}

TEST_F(RenderWindowTest, ContentAspectReportedOncePerChange) {
  window_->AddChannel("alice", true);
  Show("alice", 320, 180);
  Compose();
  Compose();
  window_->AddChannel("bob", true);
  Show("bob", 320, 240);
  Compose();
  Compose();
  ASSERT_EQ(observer_.aspects.size(), 2u);
  EXPECT_NEAR(observer_.aspects[0], 320.f / 180.f, 1e-5);
  EXPECT_FLOAT_EQ(observer_.aspects[1], 1.3333334f);
}

TEST_F(RenderWindowTest, BackgroundFillsTheWindowBehindEverything) {
  window_->SetBackgroundPicture(Solid(64, 48));
  window_->AddChannel("alice", true);
  window_->SetPeerState("alice", 7, false, true, true);
  Frame("alice", 320, 240);
  const std::vector<FakeDrawn> drawn = Compose();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back().name, "@background");
  EXPECT_EQ(drawn.back().entry.z, 206u + 7u);
  EXPECT_FLOAT_EQ(drawn.back().entry.rect.x0, 0);
  EXPECT_FLOAT_EQ(drawn.back().entry.rect.x1, 1);
  bool peer_drawn = false;
  for (const FakeDrawn &d : drawn)
    peer_drawn |= d.name == "alice" && d.entry.z == 182u + 7u;
  EXPECT_TRUE(peer_drawn);
}

TEST_F(RenderWindowTest, ThemeOutsideTheSevenIsRefused) {
  for (int32_t theme : {-1, 7, 1 << 30})
    window_->SetTheme(theme, false, true);
  window_->SetTheme(2, false, false);
  window_->AddChannel("alice", true);
  Show("alice", 320, 240);
  Compose();
}

// The pointer's reports: activity at most once a second per tile, at once on another tile, the
// first always; taps by kind; nothing under the pointer after it left.
TEST_F(RenderWindowTest, PointerReports) {
  window_->AddChannel("alice", true);
  window_->AddChannel("bob", true);
  Show("alice", 320, 240);
  Show("bob", 320, 240);
  Compose();
  const std::vector<ViewRect> slots = window_->slots();
  ASSERT_EQ(slots.size(), 2u);
  auto centre = [&](int slot, int32_t *x, int32_t *y) {
    *x = static_cast<int32_t>(slots[slot].CentreX() * 640);
    *y = static_cast<int32_t>(slots[slot].CentreY() * 480);
  };
  int32_t ax, ay, bx, by;
  centre(window_->TileSlot("alice"), &ax, &ay);
  centre(window_->TileSlot("bob"), &bx, &by);
  window_->OnMouseEvent(&view_, 0, ax, ay, ax, ay, 0); // first: reported
  clock_.AdvanceTimeMillis(500);
  window_->OnMouseEvent(&view_, 0, ax, ay, ax, ay, 0); // same tile, too soon
  window_->OnMouseEvent(&view_, 0, ax, ay, bx, by, 0); // the other point's tile differs
  clock_.AdvanceTimeMillis(999);
  window_->OnMouseEvent(&view_, 0, ax, ay, ax, ay, 0); // 999 ms after the last report
  clock_.AdvanceTimeMillis(1);
  window_->OnMouseEvent(&view_, 0, ax, ay, ax, ay, 0); // 1000 ms
  window_->InjectTap(bx, by);
  window_->OnMouseEvent(&view_, 7, bx, by, 0, 0, 0);
  window_->OnMouseEvent(&view_, 8, -5, 100000, 0, 0, 0); // outside: no tile
  window_->OnMouseEvent(&view_, 9, ax, ay, 0, 0, 0);
  window_->OnMouseEvent(&view_, 42, ax, ay, 0, 0, 0);
  EXPECT_EQ(observer_.events,
            (std::vector<std::string>{"sink+ alice", "sink+ bob", "video alice on", "video bob on",
                                      "tap alice 3 3", "tap alice 3 3", "tap alice 3 3",
                                      "tap bob 0 3", "tap bob 1 3", "tap  2 4"}));
}

TEST_F(RenderWindowTest, DraggedTileSwapsWithTheTileItIsDroppedOn) {
  window_->AddChannel("alice", true);
  window_->AddChannel("bob", true);
  Show("alice", 320, 240);
  Show("bob", 320, 240);
  Compose();
  const std::vector<ViewRect> slots = window_->slots();
  const int32_t ax = static_cast<int32_t>(slots[0].CentreX() * 640),
                ay = static_cast<int32_t>(slots[0].CentreY() * 480);
  const int32_t bx = static_cast<int32_t>(slots[1].CentreX() * 640),
                by = static_cast<int32_t>(slots[1].CentreY() * 480);
  EXPECT_TRUE(window_->OnMouseEvent(&view_, 1, ax, ay, 0, 0, 0));
  EXPECT_EQ(window_->cursor_kind(), 1);
  window_->OnMouseEvent(&view_, 2, bx, by, 0, 0, 0);
  window_->OnMouseEvent(&view_, 3, bx, by, 0, 0, 0);
  EXPECT_EQ(window_->TileSlot("alice"), 1u);
  EXPECT_EQ(window_->TileSlot("bob"), 0u);
  EXPECT_EQ(window_->cursor_kind(), 0);
  // Dropped on nothing, the tile goes back to its slot.
  window_->OnMouseEvent(&view_, 1, bx, by, 0, 0, 0);
  window_->OnMouseEvent(&view_, 2, bx, 10000, 0, 0, 0);
  window_->OnMouseEvent(&view_, 3, bx, 10000, 0, 0, 0);
  ViewRect rect;
  window_->TileRect("bob", &rect);
  EXPECT_FLOAT_EQ(rect.y0, window_->slots()[window_->TileSlot("bob")].y0);
}

TEST_F(RenderWindowTest, PinchOnTheTiledSelfViewScalesWithinZeroToOne) {
  layout::WindowSettings settings;
  settings.record.themes[0].layout_type = 1; // the self-view does not float
  Make(settings);
  window_->AddChannel("@preview", true);
  Show("@preview", 320, 240);
  Compose();
  ASSERT_EQ(window_->floating_name(), "");
  const std::vector<ViewRect> slots = window_->slots();
  const int32_t x = static_cast<int32_t>(slots[0].CentreX() * 640);
  const int32_t y = static_cast<int32_t>(slots[0].CentreY() * 480);
  window_->InjectScale(x, y, 0.f); // never a pinch
  window_->InjectScale(x, y, 2.f); // the first event only records
  clock_.AdvanceTimeMillis(10);
  window_->InjectScale(x, y, 0.5f); // 1/2 - 1/0.5 = -1.5, over 10 ms times 10
  clock_.AdvanceTimeMillis(10);
  window_->InjectScale(x, y, 3.f);  // +2.5
  window_->InjectScale(x, y, -1.f); // dt 0: no change
  ASSERT_EQ(observer_.levels.size(), 3u);
  EXPECT_FLOAT_EQ(observer_.levels[0], 0.f);
  EXPECT_FLOAT_EQ(observer_.levels[1], 1.f);
  EXPECT_FLOAT_EQ(observer_.levels[2], 1.f);
}

layout::WindowSettings EffectSettings(uint32_t ring_side) {
  layout::WindowSettings settings;
  voip2::WindowSettings::Effect &effect = settings.record.themes[0].effects[0];
  effect.enabled = 1;
  effect.marker_width = 32;
  effect.marker_height = 24;
  effect.rings.period_ms = 100;
  effect.rings.width = ring_side;
  effect.rings.height = ring_side;
  effect.rings.table_length = 5;
  effect.rings.colours.assign(5, 0xFF8000C0u);
  effect.rings.scales = {0.2f, 0.4f, 0.6f, 0.8f, 1.f};
  return settings;
}

// State changes on the engine thread while the draw thread composes: the channel adds and
// deletes its status and avatar streams outside its own lock, so neither side waits for the
// other in the opposite order.
TEST_F(RenderWindowTest, StateChangesWhileComposingDoNotDeadlock) {
  // The effect starts and stops and the glow comes and goes with the states too.
  layout::WindowSettings settings = EffectSettings(16);
  settings.record.glow_size = 4;
  for (auto &group : settings.states) {
    for (auto &picture : group.pictures) {
      picture.width = 2;
      picture.height = 2;
      picture.rgba.assign(16, 200);
    }
  }
  Make(settings);
  window_->AddChannel("alice", true);
  Frame("alice", 64, 48);
  std::atomic<bool> stop{false};
  std::thread draw([&] {
    while (!stop)
      module_->Compose();
  });
  for (int i = 0; i < 300; ++i) {
    window_->SetPeerState("alice", static_cast<uint32_t>(i % 13), i % 2 == 0, i % 3 == 0,
                          i % 4 == 0);
    window_->SetPeerAvatar("alice", Solid(4, 4), voip2::AvatarType(i % 6));
    if (i % 50 == 0) {
      window_->RemoveChannel("alice", true);
      window_->AddChannel("alice", true);
    }
  }
  stop = true;
  draw.join();
}

// The floating self-view at its picture's own size is not resizable: no resize cursor at its
// corner, a press there moves it, and the release snaps it to an anchor that is reported.
TEST_F(RenderWindowTest, NativeSizeFloatingTileMovesAndSnaps) {
  window_->AddChannel("alice", true);
  window_->AddChannel("@preview", true);
  Show("alice");
  Show("@preview", 160, 120);
  Compose();
  ViewRect self;
  ASSERT_TRUE(window_->TileRect("@preview", &self));
  const int32_t x = static_cast<int32_t>(self.x0 * 640) + 1;
  const int32_t y = static_cast<int32_t>(self.y0 * 480) + 1;
  window_->OnMouseEvent(&view_, 0, x, y, x, y, 0);
  EXPECT_EQ(CurrentCursorId(), IDC_ARROW);
  EXPECT_TRUE(window_->OnMouseEvent(&view_, 1, x, y, 0, 0, 0));
  EXPECT_EQ(window_->cursor_kind(), 1);
  window_->OnMouseEvent(&view_, 2, 20, 20, 0, 0, 0);
  EXPECT_EQ(CurrentCursorId(), IDC_SIZEALL);
  window_->OnMouseEvent(&view_, 3, 20, 20, 0, 0, 0);
  EXPECT_EQ(observer_.anchors, std::vector<int32_t>{0});
  ASSERT_TRUE(window_->TileRect("@preview", &self));
  EXPECT_LT(self.x1, 0.5f);
  EXPECT_LT(self.y1, 0.5f);
}

// A tap on a button's place in the tile under the pointer presses it and reports no tap; the
// button is drawn in its normal set while the pointer is off it.
TEST_F(RenderWindowTest, TapOnAButtonPressesItWithoutATapReport) {
  layout::WindowSettings settings;
  for (auto &picture : settings.group_b) {
    picture.width = 32;
    picture.height = 32;
    picture.rgba.assign(32 * 32 * 4, 0xFF);
  }
  Make(settings);
  window_->AddChannel("alice", true);
  window_->AddChannel("bob", true);
  window_->SetButtonPosition(voip::ButtonType(1), voip::ButtonPosition(0), 0, 0);
  window_->ShowButton(voip::ButtonType(1), true);
  Show("alice");
  Show("bob");
  Compose();
  ViewRect tile;
  ASSERT_TRUE(window_->TileRect("alice", &tile));
  // Top-right corner of alice's tile, inside the 32 x 32 button; then the tile's middle.
  const int32_t bx = static_cast<int32_t>(tile.x1 * 640) - 4;
  const int32_t by = static_cast<int32_t>(tile.y0 * 480) + 4;
  const int32_t mx = static_cast<int32_t>(tile.CentreX() * 640);
  const int32_t my = static_cast<int32_t>(tile.CentreY() * 480);
  window_->OnMouseEvent(&view_, 0, mx, my, mx, my, 0);
  int buttons = 0;
  for (const FakeDrawn &drawn : Compose())
    buttons += drawn.name == "ButtonRender";
  EXPECT_EQ(buttons, 1);
  observer_.events.clear();
  window_->InjectTap(bx, by);
  EXPECT_EQ(observer_.events, std::vector<std::string>{"button alice 1"});
  window_->InjectTap(mx, my);
  EXPECT_EQ(observer_.events.back(), "tap alice 0 3");
}

// The overlays: the theme's logo at the top-left at its own size, faded out over 150 ms once the
// page's overlay takes its place; the highlight of the tile under the pointer; the focus marker
// of a self-view-only window at the point of the camera picture.
TEST_F(RenderWindowTest, OverlaysFollowTheWindow) {
  layout::WindowSettings settings;
  voip2::Picture &logo = settings.states[0].pictures[layout::WindowSettings::kGroupPictures - 1];
  logo.width = 64;
  logo.height = 32;
  logo.rgba.assign(64 * 32 * 4, 0xFF);
  Make(settings);
  window_->AddChannel("alice", true);
  window_->AddChannel("bob", true);
  Show("alice");
  Show("bob");
  Compose();
  ViewRect tile;
  ASSERT_TRUE(window_->TileRect("bob", &tile));
  const int32_t x = static_cast<int32_t>(tile.CentreX() * 640);
  const int32_t y = static_cast<int32_t>(tile.CentreY() * 480);
  window_->OnMouseEvent(&view_, 0, x, y, x, y, 0);
  auto find = [](const std::vector<FakeDrawn> &drawn, const std::string &name) {
    for (const FakeDrawn &d : drawn) {
      if (d.name == name)
        return &d;
    }
    return static_cast<const FakeDrawn *>(nullptr);
  };
  std::vector<FakeDrawn> drawn = Compose();
  const FakeDrawn *shown_logo = find(drawn, "LogoRender");
  ASSERT_TRUE(shown_logo);
  EXPECT_FLOAT_EQ(shown_logo->entry.rect.x0, 0);
  EXPECT_FLOAT_EQ(shown_logo->entry.rect.x1, 0.1f);
  EXPECT_FLOAT_EQ(shown_logo->entry.rect.y1, 32.f / 480);
  const FakeDrawn *over = find(drawn, "@highlite_over");
  ASSERT_TRUE(over);
  EXPECT_FLOAT_EQ(over->entry.rect.x0, tile.x0);
  EXPECT_EQ(over->entry.z, window_->Depth("bob") + 10);
  clock_.AdvanceTimeMillis(200); // faded in
  Compose();
  window_->SetLayoutParams(true, 0, 0, 0, 0, false, false);
  EXPECT_TRUE(find(Compose(), "LogoRender")); // fading out
  clock_.AdvanceTimeMillis(200);
  Compose();
  EXPECT_FALSE(find(Compose(), "LogoRender"));

  settings.record.self_view_only = 1;
  settings.extra.width = 16;
  settings.extra.height = 16;
  settings.extra.rgba.assign(16 * 16 * 4, 0x80);
  Make(settings);
  window_->AddChannel("@preview", true);
  Show("@preview", 320, 240);
  Compose();
  window_->ShowFocusPoint(0.5f, 0.5f);
  drawn = Compose();
  const FakeDrawn *focus = find(drawn, "FocusRender");
  ASSERT_TRUE(focus);
  ViewRect self;
  ASSERT_TRUE(window_->TileRect("@preview", &self)); // the picture's middle is the tile's
  EXPECT_NEAR(focus->entry.rect.CentreX(), self.CentreX(), 1e-4);
  EXPECT_NEAR(focus->entry.rect.CentreY(), self.CentreY(), 1e-4);
  EXPECT_NEAR(focus->entry.rect.x1 - focus->entry.rect.x0, 16.f / 640, 1e-5);
  EXPECT_EQ(focus->entry.z, 60u);
  window_->HideFocusPoint();
  EXPECT_FALSE(find(Compose(), "FocusRender"));
}

// Depths: a smaller one is drawn in front and wins the pointer.
TEST_F(RenderWindowTest, DepthTable) {
  window_->AddChannel("alice", true);
  window_->AddChannel("bob", true);
  window_->AddChannel("@preview", true);
  Show("alice");
  Show("bob");
  Show("@preview");
  Compose();
  const std::string first = window_->TileSlot("alice") == 0 ? "alice" : "bob";
  const std::string second = first == "alice" ? "bob" : "alice";
  const std::pair<std::string, uint32_t> cases[] = {
      {"@background", 206u}, {"@highlite_over", 60u}, {"@focus_point_over", 60u},
      {"@preview", 108u},    {first, 182u},           {second, 156u},
      {"nobody", 182u}};
  for (const auto &c : cases)
    EXPECT_EQ(window_->Depth(c.first), c.second) << c.first;
  // While dragged, a tile of the layout comes in front of the others but behind the floating one.
  ViewRect rect;
  ASSERT_TRUE(window_->TileRect(second, &rect));
  const int32_t x = static_cast<int32_t>(rect.CentreX() * 640);
  const int32_t y = static_cast<int32_t>(rect.CentreY() * 480);
  ASSERT_TRUE(window_->OnMouseEvent(&view_, 1, x, y, 0, 0, 0));
  window_->OnMouseEvent(&view_, 2, x + 5, y + 5, 0, 0, 0);
  EXPECT_EQ(window_->Depth(second), 132u);
  window_->OnMouseEvent(&view_, 3, x + 5, y + 5, 0, 0, 0);
  EXPECT_EQ(window_->Depth(second), 156u);
}

// With a tap-to-focus switch on, a tap on the self-view as a tile of the layout reports only the
// point; on the floating self-view, or with both switches off, it is an ordinary tap.
TEST_F(RenderWindowTest, TapToFocusOnTheTiledSelfView) {
  layout::WindowSettings settings;
  settings.record.themes[0].layout_type = 1; // the self-view is a tile
  Make(settings);
  window_->AddChannel("@preview", true);
  window_->AddChannel("alice", true);
  Show("@preview");
  Show("alice");
  Compose();
  ViewRect self;
  ASSERT_TRUE(window_->TileRect("@preview", &self));
  const int32_t x = static_cast<int32_t>(self.CentreX() * 640);
  const int32_t y = static_cast<int32_t>(self.CentreY() * 480);
  observer_.events.clear();
  window_->InjectTap(x, y);
  window_->SetTapToFocusB(true);
  window_->InjectTap(x, y);
  window_->OnMouseEvent(&view_, 7, x, y, 0, 0, 0); // only taps of kind 0 are focus points
  window_->SetTapToFocusB(false);
  window_->SetTapToFocusA(true);
  window_->InjectTap(x, y);
  EXPECT_EQ(observer_.events,
            (std::vector<std::string>{"tap @preview 0 3", "point", "tap @preview 1 3", "point"}));
}

class QuietLayoutObserver : public layout::LayoutMgrObserver {
public:
  void OnMouseTap(void *, const std::string &, voip2::MouseTap, voip2::ViewArea) override {}
  void OnButtonPressed(void *, const std::string &, voip::ButtonType) override {}
  void OnFrameProportion(void *, float proportion) override { proportions.push_back(proportion); }
  void OnPeerVideoInWindow(void *, const std::string &name, bool shown) override {
    videos.push_back(name + (shown ? " on" : " off"));
  }
  void OnWindowGeometry(void *, float, float) override {}
  void OnWindowValue(void *, float) override {}
  std::vector<float> proportions;
  std::vector<std::string> videos;
};

// The layout manager over real windows: a peer's frames reach its tile through the manager's
// frame routing, the tile's state and the window's aspect come back to the engine's observer,
// and removing the window takes its streams and sinks away.
const FakeDrawn *FindDrawn(const std::vector<FakeDrawn> &drawn, const std::string &name) {
  for (const FakeDrawn &d : drawn) {
    if (d.name == name)
      return &d;
  }
  return nullptr;
}

size_t CountDrawn(const std::vector<FakeDrawn> &drawn, const std::string &name) {
  return static_cast<size_t>(std::count_if(drawn.begin(), drawn.end(),
                                           [&](const FakeDrawn &d) { return d.name == name; }));
}


// The rings run while every tile is connected and some tile lacks flag C, one marker centred on
// each dimmed tile in front of it; a ring picture too large for any view never starts.
TEST_F(RenderWindowTest, VisualEffectOverDimmedConnectedTiles) {
  Make(EffectSettings(16));
  VideoFrame avatar(kVideoARGB);
  const std::vector<uint8_t> pixels(8 * 8 * 4, 0xFF);
  avatar.CopyBuffer(static_cast<uint32_t>(pixels.size()), pixels.data());
  avatar.width = avatar.height = 8;
  for (const char *name : {"alice", "bob"}) {
    window_->AddChannel(name, true);
    window_->SetPeerAvatar(name, avatar, voip2::AvatarType(0));
    Frame(name, 320, 240); // gives the view its size; no video shown while dimmed
    window_->SetPeerState(name, 7, false, true, false);
  }
  Compose();
  std::vector<FakeDrawn> drawn = Compose();
  ASSERT_EQ(CountDrawn(drawn, "VisualEffectRender"), 2u);
  for (const char *name : {"alice", "bob"}) {
    ViewRect tile;
    ASSERT_TRUE(window_->TileRect(name, &tile));
    const bool found = std::any_of(drawn.begin(), drawn.end(), [&](const FakeDrawn &d) {
      return d.name == "VisualEffectRender" && d.entry.z == window_->Depth(name) + 8 &&
             std::fabs(d.entry.rect.CentreX() - tile.CentreX()) < 1e-5f &&
             std::fabs(d.entry.rect.CentreY() - tile.CentreY()) < 1e-5f &&
             std::fabs(d.entry.rect.Width() - 32.f / 640) < 1e-5f &&
             d.entry.crop.Height() < 1.f; // the square picture cropped to 32 x 24
    });
    EXPECT_TRUE(found) << name;
  }
  {
    std::lock_guard<std::recursive_mutex> hold(module_->streams_lock);
    for (auto &stream : module_->streams) {
      if (stream.second->name != "VisualEffectRender")
        continue;
      VideoFrame out;
      bool changed = false;
      ASSERT_TRUE(stream.second->feedback->GetImage(stream.first, stream.second->sink.picture,
                                                    &out, &changed));
      EXPECT_TRUE(changed);
      EXPECT_EQ(out.width, 16u);
      EXPECT_EQ(out.length, 16u * 16 * 4);
    }
  }
  window_->SetPeerState("bob", 9, false, true, false); // bob's session ended
  EXPECT_EQ(CountDrawn(Compose(), "VisualEffectRender"), 0u);
  window_->SetPeerState("bob", 7, false, true, true);
  window_->SetPeerState("alice", 7, false, true, true); // every tile has flag C
  EXPECT_EQ(CountDrawn(Compose(), "VisualEffectRender"), 0u);

  // Only the second theme has the effect: switching to it starts the rings.
  layout::WindowSettings second = EffectSettings(16);
  std::swap(second.record.themes[0].effects[0], second.record.themes[1].effects[0]);
  Make(second);
  window_->AddChannel("alice", true);
  window_->SetPeerAvatar("alice", avatar, voip2::AvatarType(0));
  Frame("alice", 320, 240);
  window_->SetPeerState("alice", 7, false, true, false);
  Compose();
  EXPECT_EQ(CountDrawn(Compose(), "VisualEffectRender"), 0u);
  window_->SetTheme(1, false, false);
  Compose();
  EXPECT_EQ(CountDrawn(Compose(), "VisualEffectRender"), 1u);

  Make(EffectSettings(VisualEffectRender::kMaxPictureSide + 1));
  window_->AddChannel("alice", true);
  window_->SetPeerState("alice", 7, false, true, false);
  std::lock_guard<std::recursive_mutex> hold(module_->streams_lock);
  for (auto &stream : module_->streams)
    EXPECT_NE(stream.second->name, "VisualEffectRender");
}

// With the theme's decorations switch the tiles' decorations follow the page's overlay: the
// kind 5 avatar fades in over the video and out again.
TEST_F(RenderWindowTest, DecorationsFollowTheOverlay) {
  layout::WindowSettings settings;
  settings.record.themes[0].decorations = 1;
  settings.record.animation_ms = 100;
  Make(settings);
  window_->AddChannel("alice", false);
  Show("alice");
  VideoFrame avatar(kVideoARGB);
  const std::vector<uint8_t> pixels(8 * 8 * 4, 0xFF);
  avatar.CopyBuffer(static_cast<uint32_t>(pixels.size()), pixels.data());
  avatar.width = avatar.height = 8;
  window_->SetPeerAvatar("alice", avatar, voip2::AvatarType(5));
  Compose();
  EXPECT_FALSE(FindDrawn(Compose(), "alice Avatar"));
  window_->SetLayoutParams(true, 0, 0, 0, 0, false, false);
  EXPECT_TRUE(window_->decorations_shown());
  EXPECT_TRUE(FindDrawn(Compose(), "alice Avatar"));
  window_->SetLayoutParams(false, 0, 0, 0, 0, false, false);
  EXPECT_FALSE(window_->decorations_shown());
  EXPECT_TRUE(FindDrawn(Compose(), "alice Avatar")); // fading out
  clock_.AdvanceTimeMillis(100);
  Compose();
  EXPECT_FALSE(FindDrawn(Compose(), "alice Avatar"));
}

// In preview mode with the fill switch the self-view covers the window at its own depth, the
// peers keep their layout behind it, and no highlight or logo is drawn; leaving preview mode the
// self-view floats again.
TEST_F(RenderWindowTest, PreviewFillsTheWindowInPreviewMode) {
  layout::WindowSettings settings;
  settings.record.preview_fills_window = 1;
  settings.states[0].pictures[layout::WindowSettings::kGroupPictures - 1] = {
      8, 8, std::vector<uint8_t>(8 * 8 * 4, 0xFF)};
  Make(settings);
  window_->AddChannel("alice", true);
  window_->AddChannel("bob", true);
  window_->AddChannel("@preview", true);
  for (const char *name : {"alice", "bob", "@preview"})
    Show(name);
  Compose();
  ASSERT_EQ(window_->floating_name(), "@preview");
  window_->SetPreviewMode(true);
  const std::vector<FakeDrawn> drawn = Compose();
  ViewRect self;
  ASSERT_TRUE(window_->TileRect("@preview", &self));
  EXPECT_EQ(self, (ViewRect{0, 1, 0, 1}));
  EXPECT_EQ(window_->Depth("@preview"), 180u);
  const std::vector<ViewRect> slots = window_->slots();
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_EQ(slots[window_->TileSlot("@preview")], (ViewRect{0, 1, 0, 1}));
  ViewRect alice;
  ASSERT_TRUE(window_->TileRect("alice", &alice));
  EXPECT_EQ(alice, slots[window_->TileSlot("alice")]);
  for (const char *overlay : {"@highlite_normal", "@highlite_over", "LogoRender"})
    EXPECT_FALSE(FindDrawn(drawn, overlay)) << overlay;

  window_->SetPreviewMode(false);
  Compose();
  ASSERT_TRUE(window_->TileRect("@preview", &self));
  EXPECT_GT(self.x0, 0.5f);
  EXPECT_LT(window_->Depth("@preview"), window_->Depth("alice"));
}

// The theme picks the solver; the strip solver needs a strip layout and the packed one a layout
// without a strip, else rows of columns.
TEST_F(RenderWindowTest, ThemeSelectsTheSolver) {
  enum Expected { kColumns, kGrid, kPacked };
  struct Case {
    int32_t solver_kind;
    Expected expected;
  } cases[] = {{0, kColumns}, {1, kGrid}, {2, kPacked}, {3, kColumns}, {9, kColumns}};
  std::vector<ViewGeometry> tiles(3);
  for (ViewGeometry &tile : tiles) {
    bool changed;
    tile.SetViewSize(640, 480);
    tile.SetFrameSize(320, 240, 1, &changed);
  }
  std::vector<ViewRect> columns, grid, packed;
  TileLayoutColumns(640, 480, tiles, 0, &columns, false, true, 0, 0);
  TileLayoutGrid(640, 480, tiles, &grid);
  TileLayoutPacked(640, 480, tiles, &packed);
  ASSERT_NE(columns, grid);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.solver_kind);
    layout::WindowSettings settings;
    settings.record.themes[0].layout_type = 1; // no floating tile, no strip
    settings.record.themes[0].solver_kind = c.solver_kind;
    Make(settings);
    for (const char *name : {"alice", "bob", "carol"}) {
      window_->AddChannel(name, true);
      Show(name);
    }
    Compose();
    const std::vector<ViewRect> &expected =
        c.expected == kGrid ? grid : c.expected == kPacked ? packed : columns;
    EXPECT_EQ(window_->slots(), expected);
  }
}

// In a strip layout the tile in slot 0 takes the big place and the others share a strip along the
// bottom as thick as the theme says, at most its share of the short side.
TEST_F(RenderWindowTest, StripLayoutThickness) {
  struct Case {
    uint32_t thickness;
    float ratio;
    float strip_top; // normalized
  } cases[] = {{120, 0, 0.75f}, {0, 0.1f, 1 - 48.f / 480}, {200, 0.25f, 0.75f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.thickness << " " << c.ratio);
    layout::WindowSettings settings;
    settings.record.themes[0].layout_type = 3;
    settings.record.themes[0].strip_thickness = c.thickness;
    settings.record.themes[0].strip_ratio = c.ratio;
    Make(settings);
    for (const char *name : {"alice", "bob", "carol"}) {
      window_->AddChannel(name, true);
      Show(name);
    }
    Compose();
    const std::vector<ViewRect> slots = window_->slots();
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_FLOAT_EQ(slots[0].x1, 1);
    EXPECT_NEAR(slots[0].y1, c.strip_top, 1e-6);
    for (size_t i = 1; i < slots.size(); ++i) {
      EXPECT_GE(slots[i].y0, c.strip_top - 1e-6f) << i;
      EXPECT_LE(slots[i].y1, 1 + 1e-6f) << i;
    }
    ViewRect big;
    ASSERT_TRUE(window_->TileRect(window_->TileSlot("alice") == 0 ? "alice" : "bob", &big));
    EXPECT_EQ(big, slots[0]);
  }
}

// A single tile made primary takes slot 0 and the content's aspect becomes its picture's.
TEST_F(RenderWindowTest, SingleTileMadePrimaryReportsItsAspect) {
  layout::WindowSettings settings;
  settings.record.themes[0].layout_type = 1; // the self-view is a tile
  Make(settings);
  window_->AddChannel("alice", true);
  window_->AddChannel("@preview", true);
  Show("alice", 320, 240);
  Show("@preview", 160, 90);
  Compose();
  ASSERT_EQ(window_->TileSlot("alice"), 0u);
  ASSERT_FALSE(observer_.aspects.empty());
  EXPECT_FLOAT_EQ(observer_.aspects.back(), 4.f / 3.f);
  window_->MakePrimary("@preview", false);
  EXPECT_EQ(window_->TileSlot("@preview"), 0u);
  EXPECT_FLOAT_EQ(observer_.aspects.back(), 16.f / 9.f);
  const size_t reported = observer_.aspects.size();
  Compose();
  EXPECT_EQ(observer_.aspects.size(), reported);
}

TEST(LayoutManagerWindowsTest, PeerFramesReachTheTileOfEveryWindow) {
  talk_base::ScopedFakeClock clock;
  QuietLayoutObserver observer;
  std::vector<FakeRenderModule *> modules;
  layout::TLayoutManagerImpl manager(
      &observer, nullptr, false,
      [&modules](void *view, RenderWindowObserver *window_observer,
                 const layout::WindowSettings &settings, void *) -> std::unique_ptr<CallWindow> {
        auto window = RenderWindow::Create(view, window_observer, settings, &MakeFakeModule);
        modules.push_back(made_module);
        return window;
      });
  int views[2];
  manager.AddWindow(&views[0], layout::WindowSettings());
  manager.AddWindow(&views[1], layout::WindowSettings());
  ASSERT_EQ(modules.size(), 2u);
  manager.AddPeer("alice", true, 6, nullptr);
  manager.SetPeerVideoSize("alice", true, true);
  manager.SetPeerState("alice", 7);
  manager.OnFrame("alice", Solid(320, 180));
  for (FakeRenderModule *module : modules) {
    module->Compose();
    bool shown = false;
    for (const FakeDrawn &drawn : module->Compose())
      shown |= drawn.name == "alice";
    EXPECT_TRUE(shown);
  }
  EXPECT_EQ(observer.videos, (std::vector<std::string>{"alice on", "alice on"}));
  ASSERT_EQ(observer.proportions.size(), 2u);
  EXPECT_NEAR(observer.proportions[0], 320.f / 180.f, 1e-5);
  manager.RemoveWindow(&views[0]);
  manager.OnFrame("alice", Solid(320, 180));
  manager.RemovePeer("alice", 135, true);
  EXPECT_EQ(observer.videos.back(), "alice off");
}

} // namespace
} // namespace webrtc
