#include "video/coding/render_pull_step.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "testing/fake_clock.h"

namespace webrtc {
namespace {

class RecordingChannel : public IncomingVideoStreamBufCallback {
public:
  void RenderFrame(VideoFrame *frame) override {
    std::lock_guard<std::mutex> hold(mutex_);
    rendered_timestamps.push_back(frame->timestamp);
    changed_.notify_all();
  }
  bool GetRenderOffset(int32_t *offset_ms) override {
    if (time_base_ms)
      *offset_ms = *time_base_ms;
    return time_base_ms.has_value();
  }
  void SetBufferDelay(int delay_ms) override { reported_delays.push_back(delay_ms); }

  bool WaitForRendered(size_t count) {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, std::chrono::seconds(5),
                             [&] { return rendered_timestamps.size() >= count; });
  }

  std::optional<int32_t> time_base_ms;
  std::vector<uint32_t> rendered_timestamps;
  std::vector<int> reported_delays;

private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

// The stream buffer's fields as the render side keeps them.
struct StreamBufferFields {
  StreamBufferFields()
      : main_lock(CriticalSectionWrapper::CreateCriticalSection()),
        store_lock(CriticalSectionWrapper::CreateCriticalSection()),
        wake_event(EventWrapper::Create()) {}

  RenderPullContext Context() {
    return {&wait_ms, main_lock.get(), store_lock.get(), &running, wake_event.get(),
            &channel, &store};
  }
  void Deliver(uint32_t timestamp, uint32_t arrival_ms) {
    VideoFrame frame(kVideoI420);
    frame.VerifyAndAllocate(I420BufferSize(16, 16));
    frame.SetLength(I420BufferSize(16, 16));
    frame.width = frame.height = 16;
    frame.timestamp = timestamp;
    frame.rtp_time_ms = timestamp / 90;
    frame.time_ms = arrival_ms;
    CriticalSectionScoped hold(store_lock.get());
    if (store.InsertFrame(&frame) == 1)
      wake_event->Set();
  }

  int32_t wait_ms = 10;
  std::unique_ptr<CriticalSectionWrapper> main_lock;
  std::unique_ptr<CriticalSectionWrapper> store_lock;
  bool running = true;
  std::unique_ptr<EventWrapper> wake_event;
  RecordingChannel channel;
  VideoFrameBuffer store;
};

TEST(RenderPullStepTest, TurnRendersTheDuePictureAndSetsTheNextWait) {
  talk_base::ScopedFakeClock clock;
  const uint32_t now = static_cast<uint32_t>(clock.TimeNanos() / 1000000);
  StreamBufferFields fields;
  fields.wait_ms = 0;
  // Base so that timestamp 0 is due now and timestamp 90 * 40 in 40 ms.
  fields.channel.time_base_ms = static_cast<int>(now);
  fields.Deliver(0, now);
  fields.Deliver(90 * 40, now);

  EXPECT_TRUE(RunRenderPullStep(fields.Context()));
  ASSERT_EQ(fields.channel.rendered_timestamps.size(), 1u);
  EXPECT_EQ(fields.channel.rendered_timestamps[0], 0u);
  EXPECT_EQ(fields.wait_ms, 42) << "the waiting picture's render time + 2";
  EXPECT_EQ(fields.channel.reported_delays, std::vector<int>{0});
  EXPECT_EQ(fields.store.free_count(), 1u) << "the rendered frame went back to the store";

  fields.wait_ms = 0;
  clock.AdvanceTimeMillis(45);
  EXPECT_TRUE(RunRenderPullStep(fields.Context()));
  EXPECT_EQ(fields.channel.rendered_timestamps.size(), 2u);

  fields.running = false;
  EXPECT_FALSE(RunRenderPullStep(fields.Context()));
}

TEST(RenderPullStepTest, RenderThreadDrawsDeliveredPicturesUntilStopped) {
  StreamBufferFields fields;
  std::atomic<bool> ended{false};
  std::thread render_thread([&] {
    while (RunRenderPullStep(fields.Context())) {
    }
    ended = true;
  });
  const uint32_t now = static_cast<uint32_t>(talk_base::ClockTimeMillis());
  fields.Deliver(3000, now);
  EXPECT_TRUE(fields.channel.WaitForRendered(1));
  fields.Deliver(6000, now);
  EXPECT_TRUE(fields.channel.WaitForRendered(2));
  {
    CriticalSectionScoped hold(fields.main_lock.get());
    fields.running = false;
  }
  fields.wake_event->Set();
  render_thread.join();
  EXPECT_TRUE(ended);
  EXPECT_EQ(fields.channel.rendered_timestamps, (std::vector<uint32_t>{3000, 6000}));
}

} // namespace
} // namespace webrtc
