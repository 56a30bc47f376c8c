#include "render/layout/layout_manager_impl.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/layout/fake_call_window.h"
#include "render/layout/render_ids.h"

namespace layout {
namespace {

using webrtc::FakeWindowRecord;

class RecordingObserver : public LayoutMgrObserver {
public:
  void OnMouseTap(void *, const std::string &name, voip2::MouseTap tap, voip2::ViewArea) override {
    events.push_back("tap " + name + " " + std::to_string(tap));
  }
  void OnButtonPressed(void *, const std::string &name, voip::ButtonType button) override {
    events.push_back("button " + name + " " + std::to_string(button));
  }
  void OnFrameProportion(void *, float proportion) override {
    events.push_back("aspect " + std::to_string(proportion));
  }
  void OnPeerVideoInWindow(void *, const std::string &name, bool shown) override {
    events.push_back("video " + name + (shown ? " on" : " off"));
  }
  void OnWindowGeometry(void *, float x, float y) override {
    events.push_back("point " + std::to_string(x) + " " + std::to_string(y));
  }
  void OnWindowValue(void *, float value) override {
    events.push_back("scale " + std::to_string(value));
  }
  std::vector<std::string> events;
};

void *View(int n) { return reinterpret_cast<void *>(static_cast<uintptr_t>(0x1000 * n)); }

webrtc::VideoFrame Picture(uint32_t width) {
  webrtc::VideoFrame frame(webrtc::kVideoARGB);
  frame.VerifyAndAllocate(width * 4);
  frame.width = width;
  frame.height = 1;
  frame.SetLength(width * 4);
  return frame;
}

class LayoutManagerTest : public testing::Test {
protected:
  explicit LayoutManagerTest(bool preview_enabled = true) { Make(preview_enabled); }

  void Make(bool preview_enabled) {
    manager_.reset();
    windows_.clear();
    made_ = 0;
    manager_ = std::make_unique<TLayoutManagerImpl>(
        &observer_, nullptr, preview_enabled,
        [this](void *view, webrtc::RenderWindowObserver *, const WindowSettings &,
               void *) -> std::unique_ptr<webrtc::CallWindow> {
          ++made_;
          if (refuse_windows_)
            return nullptr;
          FakeWindowRecord &record = windows_[view];
          record = FakeWindowRecord();
          record.view = view;
          return std::make_unique<webrtc::FakeCallWindow>(&record);
        });
  }

  FakeWindowRecord &Window(int n = 1) { return windows_[View(n)]; }
  bool Shows(const std::string &name, int n = 1) { return Window(n).tiles.count(name) != 0; }
  uint32_t StateIn(const std::string &name, int n = 1) { return Window(n).tiles.at(name).state; }

  RecordingObserver observer_;
  std::map<void *, FakeWindowRecord> windows_;
  int made_ = 0;
  bool refuse_windows_ = false;
  WindowSettings settings_;
  std::unique_ptr<TLayoutManagerImpl> manager_;
};

// The state the last peer of a call shows once its session ended, and its disappearance while
// the self-view is forced.
TEST_F(LayoutManagerTest, LastPeerShowsTheEndStateOfItsSession) {
  struct Case {
    int reason;
    bool connected;
    uint32_t end_state;
  } cases[] = {{128, true, 12},  {128, false, 8},  {130, false, 11}, {131, true, 10},
               {138, false, 10}, {139, false, 10}, {140, false, 10}, {132, false, 9},
               {135, true, 9},   {137, false, 9},  {129, false, 12}, {141, true, 12},
               {0, false, 12},   {-5, false, 12}};
  for (bool force : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.reason << " " << c.connected << " force " << force);
      Make(true);
      manager_->AddWindow(View(1), settings_);
      manager_->SetLayoutFlag(force);
      manager_->AddPeer("alice", true, 6, nullptr);
      manager_->RemovePeer("alice", c.reason, c.connected);
      if (force) {
        EXPECT_FALSE(Shows("alice"));
      } else {
        ASSERT_TRUE(Shows("alice"));
        EXPECT_EQ(StateIn("alice"), c.end_state);
      }
      // The next call's peer replaces the lingering one.
      manager_->AddPeer("bob", false, 0, nullptr);
      EXPECT_FALSE(Shows("alice"));
      EXPECT_TRUE(Shows("bob"));
    }
  }
}

TEST_F(LayoutManagerTest, IncomingPeerWaitsWhileAnotherIsActive) {
  manager_->AddWindow(View(1), settings_);
  manager_->AddPeer("alice", true, 6, nullptr);
  manager_->AddPeer("carol", false, 3, nullptr);
  EXPECT_FALSE(Shows("carol"));
  // A window added now leaves the waiting peer out too.
  manager_->AddWindow(View(2), settings_);
  EXPECT_TRUE(Shows("alice", 2));
  EXPECT_FALSE(Shows("carol", 2));
  manager_->RemovePeer("alice", 128, true);
  EXPECT_TRUE(Shows("carol"));
  EXPECT_TRUE(Shows("carol", 2));
  EXPECT_EQ(StateIn("carol"), 3u);
}

TEST_F(LayoutManagerTest, ActivePeerTakesAnIncomingPeerOut) {
  manager_->AddWindow(View(1), settings_);
  manager_->AddPeer("carol", false, 5, nullptr);
  EXPECT_TRUE(Shows("carol"));
  manager_->AddPeer("alice", true, 0, nullptr);
  EXPECT_FALSE(Shows("carol"));
  // A participant (state 4) is not taken out by the activity change.
  manager_->SetPeerParticipants("alice", {"dave"});
  EXPECT_FALSE(Shows("dave")); // placed while another peer is active: hidden
  manager_->SetPeerState("carol", 6);
  EXPECT_TRUE(Shows("carol"));
}

TEST_F(LayoutManagerTest, MasksPeerNeverGetsAChannel) {
  manager_->AddWindow(View(1), settings_);
  manager_->AddPeer("@Lumo", true, 7, nullptr);
  manager_->SetPeerState("@Lumo", 3);
  manager_->AddWindow(View(2), settings_);
  for (int n : {1, 2}) {
    for (const std::string &call : Window(n).calls)
      EXPECT_EQ(call.find("@Lumo"), std::string::npos) << call;
  }
  // It still makes the self-view show (state below 8).
  EXPECT_TRUE(Shows("@preview"));
}

TEST_F(LayoutManagerTest, SelfViewNeedsAPeerBelowEightUnlessForced) {
  manager_->AddWindow(View(1), settings_);
  EXPECT_FALSE(Shows("@preview"));
  manager_->AddPeer("alice", true, 0, nullptr);
  EXPECT_TRUE(Shows("@preview"));
  EXPECT_EQ(StateIn("@preview"), 7u);
  EXPECT_TRUE(Window().tiles.at("@preview").flag_b); // video on: the preview is enabled
  manager_->SetPeerState("alice", 9);
  EXPECT_FALSE(Shows("@preview"));
  manager_->SetLayoutFlag(true);
  EXPECT_TRUE(Shows("@preview"));
  manager_->RemovePeer("alice", 128, true);
  EXPECT_TRUE(Shows("@preview"));
  manager_->SetLayoutFlag(false);
  EXPECT_FALSE(Shows("@preview"));
}

TEST_F(LayoutManagerTest, SelfViewWithoutVideoNeedsAnAvatar) {
  Make(false);
  manager_->AddWindow(View(1), settings_);
  manager_->AddPeer("alice", true, 0, nullptr);
  EXPECT_FALSE(Shows("@preview"));
  manager_->SetAvatar("@preview", Picture(5), voip2::AvatarType(1), voip::WindowThemeType(0));
  ASSERT_TRUE(Shows("@preview"));
  EXPECT_EQ(Window().tiles.at("@preview").avatars.at(1), 5u);
  EXPECT_FALSE(Window().tiles.at("@preview").flag_b); // no video
  manager_->SetPreviewFlag(true);
  EXPECT_TRUE(Window().tiles.at("@preview").flag_b);
  manager_->SetPreviewFlag(false);
  EXPECT_TRUE(Shows("@preview")); // kept: its avatar is shown
  manager_->SetPeerState("alice", 8);
  EXPECT_FALSE(Shows("@preview"));
}

TEST_F(LayoutManagerTest, NewWindowGetsEligibleChannelsWithThemeZeroAvatars) {
  manager_->AddWindow(View(1), settings_);
  manager_->SetAvatar("alice", Picture(3), voip2::AvatarType(0), voip::WindowThemeType(0));
  manager_->SetAvatar("alice", Picture(9), voip2::AvatarType(0), voip::WindowThemeType(2));
  manager_->AddPeer("alice", true, 6, nullptr);
  manager_->AddPeer("carol", false, 3, nullptr);
  manager_->SetWindowTheme(View(1), voip::WindowThemeType(2), false);
  EXPECT_EQ(Window(1).tiles.at("alice").avatars.at(0), 9u);
  manager_->AddWindow(View(2), settings_);
  FakeWindowRecord &second = Window(2);
  EXPECT_TRUE(Shows("alice", 2));
  EXPECT_TRUE(Shows("@preview", 2));
  EXPECT_FALSE(Shows("carol", 2));
  EXPECT_EQ(second.tiles.at("alice").state, 6u);
  EXPECT_EQ(second.tiles.at("alice").avatars.at(0), 3u);
}

TEST_F(LayoutManagerTest, ThemeSwitchClearsAvatarTypesTheThemeLacks) {
  manager_->AddWindow(View(1), settings_);
  manager_->AddPeer("alice", true, 6, nullptr);
  manager_->SetAvatar("alice", Picture(3), voip2::AvatarType(0), voip::WindowThemeType(0));
  manager_->SetAvatar("alice", Picture(4), voip2::AvatarType(2), voip::WindowThemeType(0));
  manager_->SetAvatar("alice", Picture(7), voip2::AvatarType(2), voip::WindowThemeType(1));
  // The same type again replaces the picture.
  manager_->SetAvatar("alice", Picture(8), voip2::AvatarType(2), voip::WindowThemeType(1));
  EXPECT_EQ(Window().tiles.at("alice").avatars, (std::map<int32_t, uint32_t>{{0, 3}, {2, 4}}));
  manager_->SetWindowTheme(nullptr, voip::WindowThemeType(1), true);
  EXPECT_EQ(Window().theme, 1);
  EXPECT_EQ(Window().tiles.at("alice").avatars, (std::map<int32_t, uint32_t>{{0, 0}, {2, 8}}));
}

TEST_F(LayoutManagerTest, ThemeOutsideTheSevenIsRefused) {
  manager_->AddWindow(View(1), settings_);
  manager_->AddPeer("alice", true, 6, nullptr);
  for (int theme : {-1, 7, 1000, INT32_MIN}) {
    manager_->SetWindowTheme(View(1), voip::WindowThemeType(theme), false);
    manager_->SetWindowTheme(nullptr, voip::WindowThemeType(theme), false);
    manager_->SetAvatar("alice", Picture(3), voip2::AvatarType(0), voip::WindowThemeType(theme));
  }
  EXPECT_EQ(Window().theme, 0);
  EXPECT_TRUE(Window().tiles.at("alice").avatars.empty());
}

TEST_F(LayoutManagerTest, ParticipantsAreNeverListedTwice) {
  manager_->AddWindow(View(1), settings_);
  manager_->AddPeer("alice", true, 6, nullptr);
  manager_->AddPeer("bob", true, 6, nullptr);
  // bob is a peer already: listing him as alice's participant leaves him as he is.
  manager_->SetPeerParticipants("alice", {"bob", "dave", "dave"});
  EXPECT_EQ(StateIn("bob"), 6u);
  // One removal takes bob away for good: he was listed once.
  manager_->RemovePeer("bob", 128, true);
  EXPECT_FALSE(Shows("bob"));
  manager_->SetPeerState("bob", 6);
  EXPECT_FALSE(Shows("bob"));
  // The empty list drops the participants still waiting and keeps those that joined.
  manager_->SetPeerParticipants("alice", {"dave", "erin"});
  manager_->SetPeerState("erin", 6);
  manager_->SetPeerParticipants("alice", {});
  manager_->SetPeerState("dave", 6);
  EXPECT_FALSE(Shows("dave"));
  EXPECT_TRUE(Shows("erin"));
}

TEST_F(LayoutManagerTest, SecondWindowForAViewKeepsTheFirst) {
  EXPECT_TRUE(manager_->OpenWindow(View(1), settings_));
  Window().caption = "first";
  EXPECT_TRUE(manager_->OpenWindow(View(1), settings_));
  EXPECT_EQ(made_, 1);
  EXPECT_EQ(Window().caption, "first");
  refuse_windows_ = true;
  EXPECT_FALSE(manager_->OpenWindow(View(2), settings_));
  manager_->SetWindowText(View(2), "nobody"); // no window: ignored
  EXPECT_EQ(windows_.count(View(2)), 0u);
}

TEST_F(LayoutManagerTest, LastWindowRemovedStartsRenderIdsAgain) {
  manager_->AddWindow(View(1), settings_);
  manager_->AddWindow(View(2), settings_);
  manager_->AddPeer("alice", true, 6, nullptr);
  webrtc::NextRenderId();
  manager_->RemoveWindow(View(1));
  EXPECT_TRUE(Window(1).destroyed);
  EXPECT_NE(webrtc::NextRenderId(), 1u);
  manager_->RemoveWindow(View(2));
  manager_->RemoveWindow(View(2));
  EXPECT_EQ(webrtc::NextRenderId(), 1u);
}

TEST_F(LayoutManagerTest, WindowEventsReachTheEngineObserver) {
  webrtc::RenderWindowObserver *window_side = manager_.get();
  window_side->OnMouseTap(View(1), "alice", voip2::MouseTap(3), voip2::ViewArea(0));
  window_side->OnButtonPressed(View(1), "alice", voip::ButtonType(4));
  window_side->OnContentAspectChanged(View(1), 1.5f);
  window_side->OnVideoStreamChanged(View(1), "alice", true);
  window_side->OnPreviewPointTapped(View(1), 0.25f, 0.75f);
  window_side->OnPreviewScaleChanged(View(1), 0.5f);
  window_side->OnPreviewAnchorChanged(View(1), 2);
  EXPECT_EQ(observer_.events, (std::vector<std::string>{
                                  "tap alice 3", "button alice 4", "aspect 1.500000",
                                  "video alice on", "point 0.250000 0.750000", "scale 0.500000"}));
  // The anchor goes to every window made later.
  manager_->AddWindow(View(1), settings_);
  EXPECT_EQ(Window().preview_anchor, 2);
}

// The engine's window-wide operations under their own names reach every window, or the window of
// the handle, as the window's operations.
TEST_F(LayoutManagerTest, WindowOperationsArePassedOn) {
  manager_->AddWindow(View(1), settings_);
  manager_->AddWindow(View(2), settings_);
  manager_->UpdateAllPeers(voip::OrientationMode(3));
  manager_->SetAllWindowsOptionA(1);
  manager_->SetAllWindowsOptionB(1);
  manager_->SetButtonPosition(voip::ButtonType(2), voip::ButtonPosition(1), 4, 5);
  manager_->ShowButton(voip::ButtonType(2), true);
  manager_->ShowFocusPoint(true, 0.5f, 0.5f);
  manager_->SetWindowImage(View(2), Picture(6));
  manager_->SetWindowRegion(View(2), true, 11, 1, 2, 3, false, true);
  manager_->SetPeerWindowFlag(View(2), "alice", true);
  manager_->SetPeerWindowFlag2(View(2), "alice", false);
  manager_->InjectTap(View(2), 7, 8);
  manager_->SetWindowEffect(View(2), 1, 2);
  manager_->SetWindowEffectLevel(View(2), 1, 2, 0.5f);
  for (int n : {1, 2}) {
    EXPECT_EQ(Window(n).orientation, 3);
    EXPECT_TRUE(Window(n).tap_a);
    EXPECT_TRUE(Window(n).tap_b);
  }
  EXPECT_EQ(Window(1).calls, (std::vector<std::string>{"button 2", "show 2", "focus"}));
  EXPECT_EQ(Window(2).calls, (std::vector<std::string>{"button 2", "show 2", "focus", "params 11",
                                                       "primary alice", "zoom alice", "tap 7 8"}));
  EXPECT_EQ(Window(2).background_width, 6u);
}

TEST_F(LayoutManagerTest, ReservedNamesAreNotPeers) {
  manager_->AddWindow(View(1), settings_);
  for (const char *name : {"@preview", "@%#", "@background"})
    manager_->AddPeer(name, true, 0, nullptr);
  manager_->SetPeerParticipants("alice", {"@preview", "@%#"});
  EXPECT_TRUE(Window().tiles.empty());
  // "@preview" is never listed, so its state cannot be set.
  manager_->SetPeerState("@preview", 3);
  EXPECT_TRUE(Window().tiles.empty());
}

TEST_F(LayoutManagerTest, DestructionEmptiesAndDestroysEveryWindow) {
  manager_->AddWindow(View(1), settings_);
  manager_->AddPeer("alice", true, 6, nullptr);
  manager_->AddPeer("bob", true, 6, nullptr);
  manager_->RemovePeer("alice", 128, true);
  manager_->RemovePeer("bob", 128, true); // lingers as the last peer
  FakeWindowRecord &record = Window();
  manager_.reset();
  EXPECT_TRUE(record.destroyed);
  EXPECT_TRUE(record.tiles.empty());
}

} // namespace
} // namespace layout
