/*
 * Tests the render module on fakes that record instead of draw: a device and a stream that log
 * their calls, and a platform view whose draw thread the test controls. Render is called on the
 * test's own thread, except in one test that runs a real draw thread. The fakes are made through
 * plain function pointers, so they reach the test through globals. Modules must be gone before the
 * fixture clears the log pointer, since a device writes to the log when destroyed.
 */
#include "render/module/video_module_render_impl.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace webrtc {
namespace {

// What the recording GL side saw, in order.
struct GlLog {
  // Guards the two lists, which the draw thread and the test may both touch; begin_result is plain
  // because tests change it only while they call Render themselves.
  std::mutex lock;
  std::vector<std::string> events;
  std::vector<std::string> params;
  std::thread::id device_destroyed_on;
  bool context_current = false; // set by the fake view around RunWithCurrentContext
  std::atomic<bool> released_without_context{false};
  int begin_result = VideoRenderDevice::kBeginReady;
  std::atomic<int> streams_alive{0}; // changed by the draw thread, polled by the test

  void Add(const std::string &event) {
    std::lock_guard<std::mutex> hold(lock);
    events.push_back(event);
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> hold(lock);
    return events;
  }
};
GlLog *g_log = nullptr;

class RecordingDevice : public VideoRenderDevice {
public:
  ~RecordingDevice() override {
    // The device may go on the thread that last began a frame, or on another one while the fake
    // view marks its context current; anything else sets the flag. Where a test calls Render
    // itself, the test's thread counts as the draw thread.
    g_log->device_destroyed_on = std::this_thread::get_id();
    if (!g_log->context_current && g_log->device_destroyed_on != draw_thread_) {
      g_log->released_without_context = true;
    }
  }
  int32_t BeginFrame(void *, uint32_t width, uint32_t height) override {
    draw_thread_ = std::this_thread::get_id();
    // Logged before the result is returned, so a frame that fails to begin still leaves an event;
    // DrawsOnlyFramesThatShowSomethingNew counts on that.
    g_log->Add("begin " + std::to_string(width) + "x" + std::to_string(height));
    return g_log->begin_result;
  }
  void EndFrame() override { g_log->Add("end"); }
  void SetParams(const std::string &text) override {
    std::lock_guard<std::mutex> hold(g_log->lock);
    g_log->params.push_back(text);
  }

private:
  std::thread::id draw_thread_;
};

// Logs "draw <timestamp> z<z>" for every drawn entry.
class RecordingStream : public VideoRenderStream {
public:
  RecordingStream() { ++g_log->streams_alive; }
  ~RecordingStream() override { --g_log->streams_alive; }
  bool DrawFrame(int32_t, const VideoFrame &frame, bool changed, const RenderPlacement &entry,
                 float, float) override {
    // z is printed signed, so a stored 4294967295 reads z-1. A picture with timestamp 70 at depth
    // 1 gives "draw 70 z1 new" the first time and "draw 70 z1" when drawn again unchanged.
    g_log->Add("draw " + std::to_string(frame.timestamp) + " z" +
               std::to_string(static_cast<int32_t>(entry.z)) + (changed ? " new" : ""));
    return true;
  }
};

std::unique_ptr<VideoRenderDevice> MakeRecordingDevice() {
  return std::make_unique<RecordingDevice>();
}
std::unique_ptr<VideoRenderStream> MakeRecordingStream() {
  return std::make_unique<RecordingStream>();
}

// A platform part whose draw thread the test runs: either by calling Render itself, or with
// RunDrawThread, which renders until told to stop or the module says it is done.
class FakePlatformView : public PlatformSpecificRenderView {
public:
  FakePlatformView(RenderViewCallback *callback, int *starts, int *stops)
      : callback_(callback), starts_(starts), stops_(stops) {}
  ~FakePlatformView() override { JoinDrawThread(); }

  void *StartRender() override {
    ++*starts_;
    return this;
  }
  bool StopRender() override {
    ++*stops_;
    JoinDrawThread();
    return answers_stop;
  }
  int32_t OnWindowEvent(int32_t event) override { return callback_->OnWindowEvent(event); }
  bool Init(void *handle, int32_t) override { return handle != nullptr; }
  bool RunWithCurrentContext(const std::function<void()> &work) override {
    g_log->context_current = true;
    work();
    g_log->context_current = false;
    return true;
  }

  bool answers_stop = true;

  void RunDrawThread(uint32_t width, uint32_t height) {
    draw_thread_ = std::thread([this, width, height] {
      while (!quit_ && callback_->Render(width, height, false) != RenderResult::kStopped) {
        std::this_thread::yield();
      }
    });
  }
  void JoinDrawThread() {
    // quit_ is never cleared, so one view can run its draw thread just once. A second join is
    // harmless: joinable() is false after the first.
    quit_ = true;
    if (draw_thread_.joinable()) {
      draw_thread_.join();
    }
  }

private:
  RenderViewCallback *callback_;
  int *starts_;
  int *stops_;
  std::thread draw_thread_;
  std::atomic<bool> quit_{false};
};

FakePlatformView *g_view = nullptr;
int g_starts = 0;
int g_stops = 0;

std::unique_ptr<RenderView> MakeFakeView(void *handle, RenderViewCallback *callback, void *) {
  auto platform = std::make_unique<FakePlatformView>(callback, &g_starts, &g_stops);
  // Taken before the move, which leaves `platform` null. The render view owns the object from then
  // on, so g_view is valid only while the module made last keeps its view.
  g_view = platform.get();
  return CreateRenderViewOver(std::move(platform), handle, callback);
}

// Stream feedback with fixed entries.
class FixedFeedback : public VideoRenderFeedback {
public:
  void GetPlacement(uint32_t, const RenderViewInfo &info, RenderPlacementList *entries) override {
    last_info = info;
    for (const RenderPlacement &entry : placements) {
      entries->push_back(entry);
    }
  }
  RenderPlacementList placements;
  RenderViewInfo last_info;
};

RenderPlacement Entry(int32_t z, bool draw = true) {
  RenderPlacement entry;
  entry.rect = {0.f, 1.f, 0.f, 1.f};
  // Depths are compared unsigned: -1 becomes 4294967295, the largest, and is therefore drawn
  // first, at the bottom.
  entry.z = static_cast<uint32_t>(z);
  entry.draw = draw;
  return entry;
}

VideoFrame Picture(uint32_t timestamp, uint32_t width = 8, uint32_t height = 4) {
  VideoFrame frame(kVideoI420);
  frame.width = width;
  frame.height = height;
  frame.timestamp = timestamp;
  // I420 needs one and a half bytes per pixel, so the default 8x4 picture takes 48 bytes: 32 for
  // luma and 8 for each chroma plane.
  const uint32_t size = I420BufferSize(width, height);
  EXPECT_EQ(0, frame.VerifyAndAllocate(size));
  std::memset(frame.buffer, 0x80, size);
  EXPECT_EQ(0, frame.SetLength(size));
  return frame;
}

class RenderModuleTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_log = &log_;
    g_starts = 0;
    g_stops = 0;
    parts_.make_view = MakeFakeView;
    parts_.devices = {MakeRecordingDevice, MakeRecordingStream};
  }
  // Modules are locals of the test bodies, so they and their devices are destroyed before this
  // runs.
  void TearDown() override { g_log = nullptr; }

  std::unique_ptr<VideoModuleRenderImpl> MakeModule() {
    auto module = std::make_unique<VideoModuleRenderImpl>(&handle_, nullptr, nullptr, parts_);
    EXPECT_TRUE(module->HasView());
    return module;
  }
  // A stream with entries of these depths and one picture pushed.
  VideoRenderCallback *AddStream(VideoModuleRenderImpl &module, uint32_t id,
                                 std::vector<int32_t> depths, uint32_t timestamp) {
    auto feedback = std::make_unique<FixedFeedback>();
    for (int32_t z : depths) {
      feedback->placements.push_back(Entry(z));
    }
    VideoRenderCallback *stream = module.AddRenderStream(id, feedback.get(), "stream");
    // Kept by the fixture because the module is given a bare pointer; moving the unique_ptr leaves
    // the object where it is. A refused stream adds its feedback too, so an index into feedbacks_
    // counts AddStream calls, not streams.
    feedbacks_.push_back(std::move(feedback));
    if (stream != nullptr) {
      VideoFrame picture = Picture(timestamp);
      stream->RenderFrame(picture);
    }
    return stream;
  }
  std::vector<std::string> Draws() {
    std::vector<std::string> draws;
    for (const std::string &event : log_.Events()) {
      if (event.rfind("draw", 0) == 0) {
        draws.push_back(event);
      }
    }
    return draws;
  }

  GlLog log_;
  RenderModuleParts parts_;
  int handle_ = 0;
  std::vector<std::unique_ptr<FixedFeedback>> feedbacks_;
};

// Each stream's id doubles as its timestamp, so the log tells which one drew. The third case adds
// streams 3, 1 and 2 at the same depth; Render walks its map by id and the sort is stable, giving
// 1, 1, 2, 3.
TEST_F(RenderModuleTest, DrawsEntriesByDepthLargestFirstEqualInCollectionOrder) {
  struct Case {
    const char *label;
    std::vector<std::pair<uint32_t, std::vector<int32_t>>> streams; // id, depths
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"5 before 2", {{1, {2}}, {2, {5}}}, {"draw 2 z5 new", "draw 1 z2 new"}},
      {"negative counts as very large", {{1, {3}}, {2, {-1}}}, {"draw 2 z-1 new", "draw 1 z3 new"}},
      {"equal depths in id then entry order",
       {{3, {4}}, {1, {4, 4}}, {2, {4}}},
       {"draw 1 z4 new", "draw 1 z4 new", "draw 2 z4 new", "draw 3 z4 new"}},
  };
  for (const Case &c : cases) {
    log_.events.clear();
    auto module = MakeModule();
    for (const auto &[id, depths] : c.streams) {
      ASSERT_NE(nullptr, AddStream(*module, id, depths, id)) << c.label;
    }
    ASSERT_TRUE(module->StartRender()) << c.label;
    EXPECT_EQ(RenderResult::kNewFrame, module->Render(64, 32, false)) << c.label;
    EXPECT_EQ(c.expected, Draws()) << c.label;
    for (const auto &stream : c.streams) {
      module->DeleteRenderStream(stream.first);
    }
    module->StopRender();
  }
}

TEST_F(RenderModuleTest, StreamsAndTheirGlStreams) {
  auto module = MakeModule();
  ASSERT_TRUE(module->StartRender());
  VideoRenderCallback *first = AddStream(*module, 7, {1}, 70);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(nullptr, AddStream(*module, 7, {1}, 71)) << "a duplicate id is refused";
  // A stream without a picture with pixels is skipped.
  ASSERT_NE(nullptr, AddStream(*module, 8, {2}, 0));
  VideoFrame empty(kVideoI420);
  // Shares stream 8's feedback, whose entry draws at depth 2: if this stream were not skipped, a
  // second z2 draw would show up below.
  module->AddRenderStream(9, feedbacks_.back().get(), "no pixels")->RenderFrame(empty);

  uint32_t width = 1;
  uint32_t height = 1;
  EXPECT_EQ(0, module->GetViewSize(&width, &height));
  EXPECT_EQ(0u, width);
  EXPECT_EQ(0u, height);

  module->Render(320, 180, false);
  EXPECT_EQ((std::vector<std::string>{"draw 0 z2 new", "draw 70 z1 new"}), Draws());
  EXPECT_EQ(2, log_.streams_alive);
  EXPECT_EQ(320u, feedbacks_[0]->last_info.view_width);
  EXPECT_EQ(8u, feedbacks_[0]->last_info.picture_width);
  EXPECT_EQ(0, module->GetViewSize(&width, &height));
  EXPECT_EQ(320u, width);
  EXPECT_EQ(180u, height);

  // The same picture again is not new; a stream whose entries stop drawing loses its GL stream
  // at the end of that frame.
  log_.events.clear();
  // The hidden entry stays in the list that is compared with the last frame, so the frame counts
  // as new although no picture changed.
  feedbacks_[0]->placements[0].draw = false;
  module->Render(320, 180, false);
  EXPECT_EQ((std::vector<std::string>{"draw 0 z2"}), Draws());
  EXPECT_EQ(1, log_.streams_alive);

  // The caller gets the previous pending picture back from RenderFrame.
  VideoFrame next = Picture(72);
  VideoFrame after = Picture(73);
  // No Render comes between the two calls, so 72 is still pending when 73 is handed in, and comes
  // back in `after`.
  first->RenderFrame(next);
  first->RenderFrame(after);
  EXPECT_EQ(72u, after.timestamp);
  for (uint32_t id : {7u, 8u, 9u}) {
    module->DeleteRenderStream(id);
  }
  module->DeleteRenderStream(99);
  module->StopRender();
}

TEST_F(RenderModuleTest, StartBeforeTheViewIsReadyWaitsForIt) {
  auto module = MakeModule();
  module->OnWindowEvent(1); // the view is lost
  const int starts = g_starts;
  EXPECT_TRUE(module->StartRender());
  EXPECT_EQ(starts, g_starts) << "nothing starts without a view";
  // StartRender above just set render_wanted_; this call finds it set and starts the view.
  module->OnViewReady();
  EXPECT_EQ(starts + 1, g_starts) << "the kept start runs once the view is ready";
  EXPECT_TRUE(module->StartRender());
  EXPECT_EQ(starts + 1, g_starts) << "a second start changes nothing";
  module->StopRender();
}

TEST_F(RenderModuleTest, StopBeforeAnyFrameStopsTheViewAtOnce) {
  auto module = MakeModule();
  ASSERT_TRUE(module->StartRender());
  EXPECT_TRUE(module->StopRender());
  EXPECT_EQ(g_starts, g_stops);
  // A stopped proxy is not taken for an unchanged frame: Started() is false, so Draw runs, sets
  // `stop` and returns before making a device.
  EXPECT_EQ(RenderResult::kStopped, module->Render(16, 16, false))
      << "after a stop the view stops asking";
  EXPECT_TRUE(Draws().empty());
}

TEST_F(RenderModuleTest, StopWhileDrawingReleasesWithTheContextCurrent) {
  auto module = MakeModule();
  AddStream(*module, 1, {0}, 10);
  ASSERT_TRUE(module->StartRender());
  g_view->RunDrawThread(32, 32);
  // Without this wait the stop could come before the first frame, with no GL objects to release.
  while (log_.streams_alive == 0) {
    std::this_thread::yield();
  }
  // Two orders are possible. Either the draw thread runs one more Draw, finds the proxy stopped
  // and releases on its own thread, or it sees quit_ first and Stop releases after the join with
  // the context current. The checks hold for both.
  EXPECT_TRUE(module->StopRender());
  EXPECT_EQ(0, log_.streams_alive);
  EXPECT_FALSE(log_.released_without_context);
  module->DeleteRenderStream(1);
}

TEST_F(RenderModuleTest, LostViewReleasesGlObjectsWithTheContextCurrent) {
  auto module = MakeModule();
  AddStream(*module, 1, {0}, 10);
  ASSERT_TRUE(module->StartRender());
  module->Render(32, 32, false);
  ASSERT_EQ(1, log_.streams_alive);
  // OnWindowEvent does not look at the number; the first event on a ready view stops the proxy,
  // which releases the GL objects on the calling thread.
  module->OnWindowEvent(0);
  EXPECT_EQ(0, log_.streams_alive);
  EXPECT_EQ(std::this_thread::get_id(), log_.device_destroyed_on);
  EXPECT_FALSE(log_.released_without_context);
  module->DeleteRenderStream(1);
}

// A draw thread that may still be drawing keeps its GL objects until the module goes.
TEST_F(RenderModuleTest, AViewThatDoesNotStopInTimeFailsTheStop) {
  auto module = MakeModule();
  AddStream(*module, 1, {0}, 10);
  ASSERT_TRUE(module->StartRender());
  module->Render(8, 8, false);
  g_view->answers_stop = false;
  EXPECT_FALSE(module->StopRender());
  EXPECT_EQ(1, log_.streams_alive);
  // This drops the sink alone; the GL stream belongs to the proxy and lives until reset() destroys
  // first the view, then the proxy.
  module->DeleteRenderStream(1);
  module.reset();
  EXPECT_EQ(0, log_.streams_alive);
}

TEST_F(RenderModuleTest, ParametersReachEveryDevice) {
  auto module = MakeModule();
  AddStream(*module, 1, {0}, 10);
  // No device exists yet: the proxy keeps the text and hands it to the device that the first Draw
  // makes.
  module->SetRenderParams("effect=10");
  ASSERT_TRUE(module->StartRender());
  module->Render(8, 8, false);
  EXPECT_EQ((std::vector<std::string>{"effect=10"}), log_.params) << "given when it is made";
  module->SetRenderParams("effect=20");
  module->Render(8, 8, false);
  EXPECT_EQ((std::vector<std::string>{"effect=10", "effect=20"}), log_.params);
  // A device that lost its context is made again and takes the kept text.
  // As a view drawing into a new context asks.
  log_.begin_result = VideoRenderDevice::kBeginContextLost;
  // `redraw` gets the unchanged frame as far as BeginFrame, whose answer makes the proxy drop its
  // device and streams.
  module->Render(8, 8, true);
  EXPECT_EQ(0, log_.streams_alive);
  log_.begin_result = VideoRenderDevice::kBeginReady;
  // The failed frame was forgotten, so this one is drawn without `redraw`, on a new device that
  // gets "effect=20" again.
  module->Render(8, 8, false);
  EXPECT_EQ((std::vector<std::string>{"effect=10", "effect=20", "effect=20"}), log_.params);
  module->DeleteRenderStream(1);
  module->StopRender();
}

// A frame is drawn only when it would show something else than the last one drawn, or when the
// page lost that one: each step does one thing to a module showing one picture, then renders.
TEST_F(RenderModuleTest, DrawsOnlyFramesThatShowSomethingNew) {
  constexpr RenderResult kNew = RenderResult::kNewFrame;
  constexpr RenderResult kSame = RenderResult::kNothingNew;
  auto module = MakeModule();
  VideoRenderCallback *stream = AddStream(*module, 1, {0}, 10);
  // Refers to the object, not to the vector's slot, so it stays valid when a later step's
  // AddStream grows feedbacks_.
  FixedFeedback &feedback = *feedbacks_.back();
  ASSERT_TRUE(module->StartRender());
  ASSERT_EQ(kNew, module->Render(64, 32, false));
  auto push = [stream](uint32_t timestamp) {
    VideoFrame picture = Picture(timestamp);
    stream->RenderFrame(picture);
  };
  struct Step {
    const char *label;
    std::function<void()> change;
    uint32_t width;
    bool redraw;
    RenderResult expected;
  };
  // Steps build on each other: what one changes stays for the next, so their order matters. Giving
  // the second entry depth 5, for example, needs the entry added by the step before it.
  const Step steps[] = {
      {"nothing", [] {}, 64, false, kSame},
      {"nothing again", [] {}, 64, false, kSame},
      {"a new picture", [&] { push(11); }, 64, false, kNew},
      {"nothing after it", [] {}, 64, false, kSame},
      {"an entry moved", [&] { feedback.placements[0].rect.x1 = 0.5f; }, 64, false, kNew},
      {"an entry cropped", [&] { feedback.placements[0].crop.y0 = 0.25f; }, 64, false, kNew},
      {"an entry turned", [&] { feedback.placements[0].rotation = 90; }, 64, false, kNew},
      {"an entry's corners", [&] { feedback.placements[0].extra = 4; }, 64, false, kNew},
      {"a second entry", [&] { feedback.placements.push_back(Entry(3)); }, 64, false, kNew},
      {"an entry's depth", [&] { feedback.placements[1].z = 5; }, 64, false, kNew},
      {"an entry hidden", [&] { feedback.placements[1].draw = false; }, 64, false, kNew},
      {"nothing after the layout", [] {}, 64, false, kSame},
      {"a second stream", [&] { AddStream(*module, 2, {1}, 20); }, 64, false, kNew},
      {"the second stream gone", [&] { module->DeleteRenderStream(2); }, 64, false, kNew},
      {"another view size", [] {}, 80, false, kNew},
      {"nothing at that size", [] {}, 80, false, kSame},
      {"the page lost the frame", [] {}, 80, true, kNew},
      {"new parameters", [&] { module->SetRenderParams("effect=1"); }, 80, false, kNew},
      {"a picture whose frame fails",
       [&] {
         // The frame begins and fails, yet Render answers kNewFrame, because Draw did not ask to
         // stop; the failure shows in the next step, which draws although nothing changed.
         push(12);
         log_.begin_result = VideoRenderDevice::kBeginFailed;
       },
       80, false, kNew},
      {"nothing after a failed frame", [&] { log_.begin_result = VideoRenderDevice::kBeginReady; },
       80, false, kNew},
      {"nothing after the frame made good", [] {}, 80, false, kSame},
  };
  for (const Step &step : steps) {
    step.change();
    // A skipped frame logs nothing, while a drawn or failed one logs at least its begin, so growth
    // of the log tells them apart.
    const size_t events = log_.Events().size();
    EXPECT_EQ(step.expected, module->Render(step.width, 32, step.redraw)) << step.label;
    const bool began = log_.Events().size() > events;
    EXPECT_EQ(step.expected == kNew, began) << step.label << ": the device began a frame";
  }
  module->DeleteRenderStream(1);
  module->StopRender();
}

TEST(RenderModuleCreationTest, NoHandleGivesNoView) {
  RenderModuleParts parts{MakeFakeView, {MakeRecordingDevice, MakeRecordingStream}};
  VideoModuleRenderImpl module(nullptr, nullptr, nullptr, parts);
  EXPECT_FALSE(module.HasView());
  // Without a view StartRender just notes the wish and StopRender clears it; neither touches the
  // proxy, which is null here.
  EXPECT_TRUE(module.StartRender());
  EXPECT_TRUE(module.StopRender());
}

} // namespace
} // namespace webrtc
