// The draw scheduler on a real Pepper message loop of the in-process host.
#include "render/module/draw_scheduler.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/pepper/instance.h"
#include "platform/pepper/module.h"
#include "platform/pepper_browser/browser.h"

namespace webrtc {
namespace {

using std::chrono::seconds;

class TestModule : public pp::Module {
public:
  pp::Instance *CreateInstance(PP_Instance) override { return nullptr; }
};

class TestHandle : public DrawHandle {
public:
  bool RemovePending() const override { return remove_pending; }
  pp::CompletionCallback *RemoveCallback() const override { return remove_callback; }
  bool ResizePending() const override { return resize_pending; }
  pp::CompletionCallback *ResizeCallback() const override { return resize_callback.load(); }
  void SetResumeCallback(pp::CompletionCallback *callback) override { resume_callback = callback; }

  std::atomic<bool> remove_pending{false};
  pp::CompletionCallback *remove_callback = nullptr;
  std::atomic<bool> resize_pending{false};
  std::atomic<pp::CompletionCallback *> resize_callback{nullptr};
  std::atomic<pp::CompletionCallback *> resume_callback{nullptr};
};

// A view whose steps the test watches: each Draw is counted, with how it was asked to present.
class CountingView : public DrawTarget {
public:
  enum class Present { kHoldCompletion, kRetryAsWithoutContext, kBlock };

  explicit CountingView(Present present) : present_(present) {}
  // Completions the page never gave back are dropped (after the scheduler, which makes them run
  // nothing).
  ~CountingView() override {
    for (const pp::CompletionCallback &done : held_) {
      done.Run(PP_ERROR_ABORTED);
    }
  }

  void Draw(DrawScheduler &scheduler, bool stopped, bool resizing) override {
    std::unique_lock<std::mutex> hold(lock_);
    ++draws_;
    stopped_draws_ += stopped ? 1 : 0;
    changed_.notify_all();
    // Paused for a resize, the page is not touched: the next step comes by the timer.
    if (stopped || resizing) {
      scheduler.PostFrameDone();
      return;
    }
    switch (present_) {
    case Present::kHoldCompletion:
      held_.push_back(scheduler.FrameDoneCallback());
      break;
    case Present::kRetryAsWithoutContext:
      scheduler.PostContextLost();
      break;
    case Present::kBlock:
      changed_.wait(hold, [this] { return unblocked_; });
      scheduler.PostFrameDone();
      break;
    }
  }

  bool WaitForDraws(int count) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, seconds(10), [&] { return draws_ >= count; });
  }
  int draws() {
    std::lock_guard<std::mutex> hold(lock_);
    return draws_;
  }
  int stopped_draws() {
    std::lock_guard<std::mutex> hold(lock_);
    return stopped_draws_;
  }
  // Frames handed to the page and not given back: one for each chain of steps.
  size_t held() {
    std::lock_guard<std::mutex> hold(lock_);
    return held_.size();
  }
  // The page takes the frame: the held completion runs on the loop.
  void CompleteFrames(pp::MessageLoop &loop) {
    std::lock_guard<std::mutex> hold(lock_);
    for (const pp::CompletionCallback &done : held_) {
      loop.PostWork(done, 0);
    }
    held_.clear();
  }
  void Unblock() {
    std::lock_guard<std::mutex> hold(lock_);
    unblocked_ = true;
    changed_.notify_all();
  }

private:
  const Present present_;
  std::mutex lock_;
  std::condition_variable changed_;
  int draws_ = 0;
  int stopped_draws_ = 0;
  std::vector<pp::CompletionCallback> held_;
  bool unblocked_ = false;
};

class DrawSchedulerTest : public ::testing::Test {
protected:
  DrawSchedulerTest() : browser_(pepper_browser::BrowserOptions{}) {
    module_.InternalInit(7, &pepper_browser::Browser::GetInterface);
    pp::Module::Set(&module_);
    loop_ = pp::MessageLoop(&instance_);
  }
  ~DrawSchedulerTest() override { pp::Module::Set(nullptr); }

  pepper_browser::Browser browser_;
  TestModule module_;
  pp::Instance instance_{5};
  pp::MessageLoop loop_;
  TestHandle handle_;
};

TEST(DrawSchedulerRateTest, RetryDelayFollowsTheFrameRate) {
  struct Case {
    int32_t frame_rate;
    int64_t delay_ms;
  };
  const Case cases[] = {{40, 25}, {0, 25}, {-3, 25}, {61, 25}, {1, 1000}, {24, 41}, {60, 16}};
  for (const Case &c : cases) {
    DrawScheduler scheduler(c.frame_rate);
    EXPECT_EQ(c.delay_ms, scheduler.RetryDelayMs()) << c.frame_rate;
  }
}

TEST_F(DrawSchedulerTest, StepsFollowThePagesCompletions) {
  CountingView view(CountingView::Present::kHoldCompletion);
  DrawScheduler scheduler;
  ASSERT_TRUE(scheduler.Start(loop_, &handle_));
  ASSERT_TRUE(scheduler.AddView(&view)) << "the first step applies the registration";
  ASSERT_TRUE(view.WaitForDraws(1));
  for (int frame = 2; frame <= 4; ++frame) {
    // No step runs while the page holds the frame.
    EXPECT_EQ(frame - 1, view.draws());
    view.CompleteFrames(loop_);
    ASSERT_TRUE(view.WaitForDraws(frame));
  }
  view.CompleteFrames(loop_);
  EXPECT_TRUE(scheduler.RemoveView(&view));
  EXPECT_TRUE(scheduler.StopLoop());
}

TEST_F(DrawSchedulerTest, WithoutAContextTheViewKeepsRetrying) {
  CountingView view(CountingView::Present::kRetryAsWithoutContext);
  DrawScheduler scheduler;
  ASSERT_TRUE(scheduler.Start(loop_, &handle_));
  ASSERT_TRUE(scheduler.AddView(&view));
  EXPECT_TRUE(view.WaitForDraws(5));
  EXPECT_TRUE(scheduler.RemoveView(&view));
  EXPECT_TRUE(scheduler.StopLoop());
}

std::atomic<int> g_removals{0};
std::thread::id g_removal_thread;

void OnRemoval(void *, int32_t result) {
  EXPECT_EQ(0, result);
  g_removal_thread = std::this_thread::get_id();
  ++g_removals;
}

TEST_F(DrawSchedulerTest, TheRemovalCallbackRunsOnceOnTheDrawThread) {
  g_removals = 0;
  pp::CompletionCallback removal(&OnRemoval, nullptr);
  handle_.remove_callback = &removal;
  CountingView view(CountingView::Present::kHoldCompletion);
  DrawScheduler scheduler;
  ASSERT_TRUE(scheduler.Start(loop_, &handle_));
  ASSERT_TRUE(scheduler.AddView(&view));
  ASSERT_TRUE(view.WaitForDraws(1));
  handle_.remove_pending = true;
  view.CompleteFrames(loop_);
  // Later steps present nothing and come by the timer.
  ASSERT_TRUE(view.WaitForDraws(5));
  EXPECT_EQ(1, g_removals.load());
  EXPECT_NE(std::this_thread::get_id(), g_removal_thread);
  EXPECT_GE(view.stopped_draws(), 4);
  EXPECT_TRUE(scheduler.RemoveView(&view));
  EXPECT_TRUE(scheduler.StopLoop());
  EXPECT_EQ(1, g_removals.load());
}

TEST_F(DrawSchedulerTest, ADrawThreadThatNeverAnswersFailsTheRemovalWithinTheBound) {
  constexpr uint32_t kBoundMs = 300;
  CountingView view(CountingView::Present::kBlock);
  DrawScheduler scheduler(DrawScheduler::kDefaultFrameRate, kBoundMs);
  ASSERT_TRUE(scheduler.Start(loop_, &handle_));
  ASSERT_TRUE(scheduler.AddView(&view));
  ASSERT_TRUE(view.WaitForDraws(1)); // now stuck inside its step
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(scheduler.RemoveView(&view));
  EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(5));
  view.Unblock();
  EXPECT_TRUE(scheduler.RemoveView(&view));
  EXPECT_TRUE(scheduler.StopLoop());
}

void OnResizeAsked(void *, int32_t) {}

// The page never resumes the drawing before the view goes: the scheduler takes its resume
// back, so the page cannot run it once the scheduler is gone (and it is freed).
TEST_F(DrawSchedulerTest, AResumeThePageNeverRanIsTakenBackWhenTheSchedulerGoes) {
  pp::CompletionCallback resize(&OnResizeAsked, nullptr);
  handle_.resize_callback = &resize;
  CountingView view(CountingView::Present::kRetryAsWithoutContext);
  {
    DrawScheduler scheduler;
    ASSERT_TRUE(scheduler.Start(loop_, &handle_));
    ASSERT_TRUE(scheduler.AddView(&view));
    handle_.resize_pending = true;
    ASSERT_TRUE(view.WaitForDraws(3));
    EXPECT_NE(nullptr, handle_.resume_callback.load()) << "the resize was handed over";
    EXPECT_TRUE(scheduler.RemoveView(&view));
    EXPECT_TRUE(scheduler.StopLoop());
  }
  EXPECT_EQ(nullptr, handle_.resume_callback.load());
}

// The loop has run everything due within `ms` from now.
bool LoopPassed(pp::MessageLoop &loop, int64_t ms) {
  struct Marker {
    std::mutex lock;
    std::condition_variable ran;
    bool done = false;
    // Holds its own reference: it may run after a wait that gave up.
    static void Run(void *self, int32_t) {
      std::unique_ptr<std::shared_ptr<Marker>> marker(static_cast<std::shared_ptr<Marker> *>(self));
      std::lock_guard<std::mutex> hold((*marker)->lock);
      (*marker)->done = true;
      (*marker)->ran.notify_all();
    }
  };
  auto marker = std::make_shared<Marker>();
  loop.PostWork(pp::CompletionCallback(&Marker::Run, new std::shared_ptr<Marker>(marker)), ms);
  std::unique_lock<std::mutex> hold(marker->lock);
  return marker->ran.wait_for(hold, seconds(10), [&] { return marker->done; });
}

// Each resize pauses the drawing, whose steps go on by the timer, until the page resumes it:
// afterwards the view is drawn by one chain of steps, as before, however many resizes came.
TEST_F(DrawSchedulerTest, ResizesLeaveOneChainOfSteps) {
  pp::CompletionCallback resize(&OnResizeAsked, nullptr);
  CountingView view(CountingView::Present::kHoldCompletion);
  DrawScheduler scheduler;
  ASSERT_TRUE(scheduler.Start(loop_, &handle_));
  ASSERT_TRUE(scheduler.AddView(&view));
  ASSERT_TRUE(view.WaitForDraws(1));
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("resize " + std::to_string(round));
    handle_.resize_callback = &resize;
    handle_.resize_pending = true;
    view.CompleteFrames(loop_);
    const auto deadline = std::chrono::steady_clock::now() + seconds(10);
    while (handle_.resume_callback.load() == nullptr && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    pp::CompletionCallback *resume = handle_.resume_callback.load();
    ASSERT_NE(nullptr, resume) << "the resize was handed over";
    // The page has re-made its surfaces.
    handle_.resize_pending = false;
    handle_.resize_callback = nullptr;
    resume->Run(0);
    ASSERT_TRUE(LoopPassed(loop_, 4 * scheduler.RetryDelayMs()));
    EXPECT_EQ(1u, view.held());
  }
  view.CompleteFrames(loop_);
  EXPECT_TRUE(scheduler.RemoveView(&view));
  EXPECT_TRUE(scheduler.StopLoop());
}

} // namespace
} // namespace webrtc
