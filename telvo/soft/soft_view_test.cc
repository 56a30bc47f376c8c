// The software build in process, on the host's own interfaces, with a GMock engine and a stand-in
// for its render view: a view drawn through the drawing thread, resized while drawing pauses,
// removed with the page cleared, and destroyed while still added.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "telvo/plugin_fixture.h"
#include "telvo/soft/fake_soft_draw.h"

namespace {

using ::testing::_;
using ::testing::Invoke;

class SoftViewTest : public PluginFixture<FakeSoftDraw> {
protected:
  // The main instance with its view added and drawn a few times.
  void AddDrawnView() {
    StartMain();
    Send(0, 2, {{"command", "voip_mainWindowAdd"}});
    ASSERT_EQ(1u, renderer_.Windows());
    window_ = renderer_.last_window;
    ASSERT_TRUE(RunUntil([&] { return renderer_.Live(window_).frames > 2; }));
  }

  const void *window_ = nullptr;
};

TEST_F(SoftViewTest, ViewIsDrawnResizedAndRemovedThroughTheDrawingThread) {
  AddDrawnView();
  EXPECT_EQ(320, renderer_.Live(window_).last_width);
  EXPECT_EQ(240, renderer_.Live(window_).last_height);
  EXPECT_GT(browser_.presenter().Presented(kMainId), 0);

  // Two changes before the drawing side pauses: it ends up drawing at the last size. The size
  // is the main thread's, so a frame can show it before the hand-over: wait for the hand-over.
  ChangeView(kMainId, 400, 300);
  ChangeView(kMainId, 500, 200);
  ASSERT_TRUE(RunUntil([&] {
    const FakeSoftDraw::Counts counts = renderer_.Live(window_);
    return counts.resizes >= 1 && counts.last_width == 500 && counts.last_height == 200 &&
           Received("voip_resizeDone");
  }));

  const int presented_before_removal = browser_.presenter().Presented(kMainId);
  Send(0, 3, {{"command", "voip_mainWindowRemove"}});
  ASSERT_TRUE(RunUntil([&] { return Received("voip_viewRemoved"); }));
  EXPECT_EQ(0u, renderer_.Windows());
  EXPECT_EQ(1, renderer_.removed.removal_callbacks);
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
  Send(0, 4, {{"command", "voip_mainWindowAdd"}});
  ASSERT_EQ(1u, renderer_.Windows());
  ASSERT_TRUE(RunUntil([&] { return renderer_.Live(renderer_.last_window).frames > 0; }));
  EXPECT_EQ(500, renderer_.Live(renderer_.last_window).last_width);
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
  ASSERT_TRUE(RunUntil([&] { return renderer_.Live(renderer_.last_window).frames > 0; }));
  EXPECT_EQ(640, renderer_.Live(renderer_.last_window).last_width);
  EXPECT_EQ(480, renderer_.Live(renderer_.last_window).last_height);
}

// As in the 3D build, with the drawing side stuck before the removal's end: the removal callback
// is freed. (This drawing side steps on flushes that the main loop completes, so it cannot
// finish a removal while that loop stands still.)
TEST_F(SoftViewTest, InstanceDestroyedDuringItsViewsRemovalDropsTheWindowOnce) {
  StartMain();
  DestroySecondaryDuringItsRemoval<PageViewHandle>(true, nullptr);
  EXPECT_EQ(0u, renderer_.Windows());
}

TEST_F(SoftViewTest, InstanceDestroyedWithItsViewAddedHasTheWindowRemovedFirst) {
  AddDrawnView();
  EXPECT_CALL(engine_, WindowRemove(_)).WillOnce(Invoke(&renderer_, &FakeSoftDraw::Remove));
  Destroy(kMainId);
  EXPECT_EQ(0u, renderer_.Windows());
  EXPECT_TRUE(renderer_.surfaces_present_at_removal);
}

} // namespace
