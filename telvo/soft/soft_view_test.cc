// The software build in process, on the host's own interfaces, with a GMock engine whose windows
// go to the real render module and render view: a view drawn through the drawing thread, resized
// while drawing pauses, removed with the page cleared, and destroyed while still added.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "telvo/plugin_fixture.h"
#include "telvo/random_lifetimes_fixture.h"
#include "telvo/soft/page_view_handle.h"
#include "telvo/test_render_windows.h"

inline pp::MessageLoop DrawLoopOf(PageViewHandle *view) { return **view->drawLoop; }

namespace {

using ::testing::_;
using ::testing::Invoke;

class SoftViewTest : public PluginFixture {
protected:
  // The main instance with its view added and drawn a few times.
  void AddDrawnView() {
    StartMain();
    Send(0, 2, {{"command", "voip_mainWindowAdd"}});
    ASSERT_EQ(1u, renderer_.Windows());
    ASSERT_TRUE(RunUntil([&] { return browser_.presenter().Presented(kMainId) > 2; }));
  }
};

TEST_F(SoftViewTest, ViewIsDrawnResizedAndRemovedThroughTheDrawingThread) {
  AddDrawnView();
  EXPECT_TRUE(ShowsUprightAt(320, 240));

  // Two changes before the drawing side pauses: it ends up drawing at the last size.
  ChangeView(kMainId, 400, 300);
  ChangeView(kMainId, 500, 200);
  EXPECT_TRUE(ShowsUprightAt(500, 200));
  EXPECT_TRUE(Received("voip_resizeDone"));

  const int presented_before_removal = browser_.presenter().Presented(kMainId);
  Send(0, 3, {{"command", "voip_mainWindowRemove"}});
  ASSERT_TRUE(RunUntil([&] { return Received("voip_viewRemoved"); }));
  EXPECT_EQ(0u, renderer_.Windows());
  EXPECT_EQ(0, renderer_.stops_failed);
  // The cleared page is shown after the last frame.
  EXPECT_TRUE(
      RunUntil([&] { return browser_.presenter().Presented(kMainId) > presented_before_removal; }));

  std::vector<nlohmann::json> payloads = TakePayloads();
  ASSERT_GE(payloads.size(), 3u);
  EXPECT_EQ(nlohmann::json({{"command", "voip_viewAdded"}, {"type", 1}, {"views", 1}}),
            payloads.front());
  EXPECT_EQ(nlohmann::json({{"command", "voip_viewRemoved"}, {"type", 1}, {"views", 0}}),
            payloads.back());
  for (size_t i = 1; i + 1 < payloads.size(); ++i)
    EXPECT_EQ(nlohmann::json({{"command", "voip_resizeDone"}, {"type", 1}}), payloads[i]);

  // The view can come back, at the size it has now, with a new drawing loop.
  const int presented_before_return = browser_.presenter().Presented(kMainId);
  Send(0, 4, {{"command", "voip_mainWindowAdd"}});
  ASSERT_EQ(1u, renderer_.Windows());
  ASSERT_TRUE(RunUntil(
      [&] { return browser_.presenter().Presented(kMainId) > presented_before_return + 1; }));
  EXPECT_TRUE(LastShownIs(500, 200));
  EXPECT_EQ(0, browser_.presenter().Refused(kMainId));
}

TEST_F(SoftViewTest, OnlyChangesAreDrawnAndShown) {
  ExpectOnlyChangesToBeDrawnAndShown({
      {"a resize to the same size", [&] { ChangeView(kMainId, 400, 300); }, 0, 400, 300},
      {"a smaller view", [&] { ChangeView(kMainId, 200, 150); }, 1, 200, 150},
  });
}

// Sizes change on the main thread while frames flow on the drawing thread: every frame has the
// size of the surface it goes to, so the page drops none.
TEST_F(SoftViewTest, RemovalWhileAPictureIsOnItsWayStillBlanksThePage) {
  AddDrawnView();
  ExpectRemovalToBlankThePageBehindAPictureOnItsWay();
}

TEST_F(SoftViewTest, ABurstOfViewChangesWhileFramesFlowLosesNoFrame) {
  AddDrawnView();
  const int sizes[][2] = {{330, 250}, {200, 150}, {640, 360}, {321, 241}, {1, 1}, {480, 270}};
  for (int round = 0; round < 3; ++round) {
    for (const auto &size : sizes) {
      ChangeView(kMainId, size[0], size[1]);
      const int presented = browser_.presenter().Presented(kMainId);
      RunUntil([&] { return browser_.presenter().Presented(kMainId) > presented; });
    }
  }
  EXPECT_TRUE(ShowsUprightAt(480, 270));
  EXPECT_EQ(0, browser_.presenter().Refused(kMainId));
}

TEST_F(SoftViewTest, UnusableViewSizesRecoverAtTheNextViewChange) {
  AddDrawnView();
  ExpectUnusableViewSizesToRecover();
}

TEST_F(SoftViewTest, ResizeDuringTheRemovalWaitsForTheNextView) {
  AddDrawnView();
  ::testing::internal::CaptureStdout();
  Send(0, 3, {{"command", "voip_mainWindowRemove"}});
  ChangeView(kMainId, 640, 480); // before the drawing side has stopped
  ASSERT_TRUE(RunUntil([&] { return Received("voip_viewRemoved"); }));
  const std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, log.find("skip resizing")) << log;
  EXPECT_FALSE(Received("voip_resizeDone"));

  Send(0, 4, {{"command", "voip_mainWindowAdd"}});
  ASSERT_TRUE(RunUntil([&] { return LastShownIs(640, 480); }));
}

// A view change whose resize the drawing side has handed to the main thread, overtaken by the
// view's removal: the drawing side, stopped, steps on while the main thread re-makes the
// surfaces, and neither meets a surface the other is replacing.
TEST_F(SoftViewTest, ResizeOvertakenByTheRemovalKeepsTheSurfacesWhole) {
  constexpr int kRounds = 40;
  AddDrawnView();
  const auto &view = *static_cast<PageViewHandle *>(renderer_.last_window);
  int overtaken = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int resized = TimesReceived("voip_resizeDone");
    const int removed = TimesReceived("voip_viewRemoved");
    // Large surfaces: re-making them takes the main thread a while.
    ChangeView(kMainId, round % 2 ? 1280 : 1920, round % 2 ? 720 : 1080);
    // Checked between any two pieces of the main loop's work: the resize's main-thread step is
    // seen queued, or it has run.
    bool handed_over = false;
    ASSERT_TRUE(RunUntil(
        [&] {
          handed_over = view.resizePending && view.resizeCallback == nullptr;
          return handed_over || TimesReceived("voip_resizeDone") > resized;
        },
        0));
    overtaken += handed_over;
    Send(0, 100 + 2 * round, {{"command", "voip_mainWindowRemove"}});
    ASSERT_TRUE(RunUntil([&] { return TimesReceived("voip_viewRemoved") > removed; }));
    const int presented = browser_.presenter().Presented(kMainId);
    Send(0, 101 + 2 * round, {{"command", "voip_mainWindowAdd"}});
    ASSERT_TRUE(RunUntil([&] { return browser_.presenter().Presented(kMainId) > presented + 1; }));
  }
  EXPECT_GT(overtaken, 0) << "no resize was overtaken";
  EXPECT_EQ(0, renderer_.stops_failed);
}

// As in the 3D build: the instance may go at any point of its view's removal.
TEST_F(SoftViewTest, InstanceDestroyedDuringItsViewsRemovalDropsTheWindowOnce) {
  StartMain();
  for (bool stuck : {true, false}) {
    SCOPED_TRACE(stuck ? "drawing side waiting" : "main thread's step pending");
    DestroySecondaryDuringItsRemoval<PageViewHandle>(stuck);
    EXPECT_EQ(0u, renderer_.Windows());
    EXPECT_EQ(0, renderer_.stops_failed);
  }
}

TEST_F(SoftViewTest, InstanceDestroyedWithItsViewAddedHasTheWindowRemovedFirst) {
  AddDrawnView();
  EXPECT_CALL(engine_, WindowRemove(_)).WillOnce(Invoke(&renderer_, &TestRenderWindows::Remove));
  Destroy(kMainId);
  EXPECT_EQ(0u, renderer_.Windows());
  EXPECT_EQ(0, renderer_.stops_failed);
}

// Instances, views and contexts of the software build living and going in random orders, one seed a
// case: the plugin keeps to the model of random_lifetimes_fixture.h at every step.
class SoftLifetimeTest : public RandomLifetimes, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(SoftLifetimeTest, KeepsToTheModel) { RunRandomLifetimes(GetParam(), 100); }

INSTANTIATE_TEST_SUITE_P(Seeds, SoftLifetimeTest, ::testing::Range(1u, 9u));

} // namespace
