/*
 * Tests the stream buffer with its real thread and a fake clock. The thread's waits run in real
 * time while due times follow the fake clock, so a test moves the clock by hand and learns from
 * the channel's pass count that the thread has gone round. A picture is due at its timestamp in
 * milliseconds plus the channel's time base, which TimeBaseFor works out backwards from the wanted
 * delay.
 */
#include "render/pipeline/incoming_video_stream_buf.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "testing/fake_clock.h"

namespace webrtc {
namespace {

using std::chrono::seconds;

// Records what the render thread asks for and shows. That thread writes while the test thread
// reads, so everything sits under lock_, and each change wakes the waiting test.
class RecordingChannel : public IncomingVideoStreamBufCallback {
public:
  void RenderFrame(VideoFrame *frame) override {
    std::lock_guard<std::mutex> hold(lock_);
    rendered_.push_back(frame->timestamp);
    changed_.notify_all();
  }
  // The tests count each call as one pass of the render thread, with or without a time base.
  // Without one it returns false and leaves the offset untouched.
  bool GetRenderOffset(int32_t *offset_ms) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (time_base_ms_)
      *offset_ms = *time_base_ms_;
    ++passes_;
    changed_.notify_all();
    return time_base_ms_.has_value();
  }
  void SetBufferDelay(int) override {}

  void SetTimeBase(std::optional<int32_t> time_base_ms) {
    std::lock_guard<std::mutex> hold(lock_);
    time_base_ms_ = time_base_ms;
  }
  int passes() {
    std::lock_guard<std::mutex> hold(lock_);
    return passes_;
  }
  // The count is a total since construction, so a caller that wants further passes adds to
  // passes(). The limit is real time, which the fake clock does not move.
  bool WaitForPasses(int count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, limit, [&] { return passes_ >= count; });
  }
  bool WaitForRendered(size_t count) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, seconds(10), [&] { return rendered_.size() >= count; });
  }
  std::vector<uint32_t> rendered() {
    std::lock_guard<std::mutex> hold(lock_);
    return rendered_;
  }

private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::optional<int32_t> time_base_ms_;
  int passes_ = 0;
  std::vector<uint32_t> rendered_;
};

VideoFrame Picture(uint32_t timestamp) {
  VideoFrame frame(kVideoI420);
  frame.width = 16;
  frame.height = 16;
  frame.timestamp = timestamp;
  // 90 timestamp units make a millisecond: 90000 becomes 1000.
  frame.rtp_time_ms = timestamp / 90;
  frame.time_ms = static_cast<uint32_t>(talk_base::ClockTimeMillis());
  const uint32_t size = I420BufferSize(16, 16);
  EXPECT_EQ(0, frame.VerifyAndAllocate(size));
  std::memset(frame.buffer, 0x33, size);
  EXPECT_EQ(0, frame.SetLength(size));
  return frame;
}

// A time base that puts a picture of `timestamp` `ahead_ms` after the clock's now.
int TimeBaseFor(uint32_t timestamp, int ahead_ms) {
  // With the clock at 5000, a timestamp of 99000 and 500 ms ahead: 5000 + 500 - 1100 = 4400, and
  // 4400 + 1100 gives the due time 5500. The sum is unsigned, so a base below zero wraps and turns
  // negative in the cast.
  return static_cast<int>(static_cast<uint32_t>(talk_base::ClockTimeMillis()) + ahead_ms -
                          timestamp / 90);
}

class StreamBufTest : public ::testing::Test {
protected:
  // The order matters: members go in reverse, so the buffer joins its thread before the channel
  // and the clock disappear. Tests that end without Stop rely on this.
  talk_base::ScopedFakeClock clock_;
  RecordingChannel channel_;
  IncomingVideoStreamBuf buffer_{&channel_};
};

TEST_F(StreamBufTest, PicturesLeaveAtTheirRenderTime) {
  struct Case {
    const char *label;
    int ahead_ms; // when the picture is due
  };
  const Case cases[] = {{"no time base: at once", 0}, {"due later", 500}, {"due in 2 s", 2000}};
  ASSERT_EQ(0, buffer_.Start());
  uint32_t timestamp = 9000;
  size_t rendered = 0;
  for (const Case &c : cases) {
    timestamp += 90000;
    channel_.SetTimeBase(c.ahead_ms == 0
                             ? std::nullopt
                             : std::optional<int32_t>(TimeBaseFor(timestamp, c.ahead_ms)));
    // Let the thread take the new base before the picture arrives.
    ASSERT_TRUE(channel_.WaitForPasses(channel_.passes() + 2, seconds(10))) << c.label;
    VideoFrame picture = Picture(timestamp);
    buffer_.DeliverFrame(&picture);
    EXPECT_EQ(0u, picture.length) << c.label << ": the content moved into the store";
    if (c.ahead_ms > 0) {
      // The clock stands still, so three more passes show that the thread went round and left the
      // picture waiting.
      ASSERT_TRUE(channel_.WaitForPasses(channel_.passes() + 3, seconds(10))) << c.label;
      EXPECT_EQ(rendered, channel_.rendered().size()) << c.label << ": not yet due";
      clock_.AdvanceTimeMillis(c.ahead_ms);
    }
    ++rendered;
    ASSERT_TRUE(channel_.WaitForRendered(rendered)) << c.label;
    EXPECT_EQ(timestamp, channel_.rendered().back()) << c.label;
  }
  EXPECT_EQ(0, buffer_.Stop());
}

TEST_F(StreamBufTest, APictureDeliveredWhileStoppedIsDroppedAndKept) {
  VideoFrame picture = Picture(90);
  buffer_.DeliverFrame(&picture);
  EXPECT_EQ(I420BufferSize(16, 16), picture.length);
  EXPECT_EQ(0x33, picture.buffer[0]);
  // Had the store taken the earlier picture, the passes after this start could render it.
  ASSERT_EQ(0, buffer_.Start());
  ASSERT_TRUE(channel_.WaitForPasses(2, seconds(10)));
  EXPECT_TRUE(channel_.rendered().empty());
  buffer_.Stop();
  buffer_.DeliverFrame(&picture);
  EXPECT_EQ(I420BufferSize(16, 16), picture.length);
}

TEST_F(StreamBufTest, WithoutPicturesTheThreadWakesAtLeastEveryTenthOfASecond) {
  ASSERT_EQ(0, buffer_.Start());
  // A picture 2.9 s ahead on a clock that stands still: a wait for it would take 2.9 s each.
  const uint32_t timestamp = 180000;
  channel_.SetTimeBase(TimeBaseFor(timestamp, 2900));
  ASSERT_TRUE(channel_.WaitForPasses(2, seconds(10)));
  VideoFrame picture = Picture(timestamp);
  buffer_.DeliverFrame(&picture);
  const int passes = channel_.passes();
  // Waits of at most 100 ms make five passes in about half a second, well inside the limit; a
  // single 2.9 s wait would overrun it.
  EXPECT_TRUE(channel_.WaitForPasses(passes + 5, std::chrono::milliseconds(2500)));
  EXPECT_TRUE(channel_.rendered().empty());
}

TEST_F(StreamBufTest, TheStoreRefusesPicturesBeyondItsLimit) {
  ASSERT_EQ(0, buffer_.Start());
  uint32_t timestamp = 900000;
  channel_.SetTimeBase(TimeBaseFor(timestamp, 2900));
  ASSERT_TRUE(channel_.WaitForPasses(2, seconds(10)));
  // 301 pictures wait; the next one finds no spare frame and stays with its caller.
  for (int i = 0; i <= 300; ++i) {
    // One unit apart, the 301 timestamps span little more than 3 ms, so all stay about 2.9 s ahead
    // and none leaves the store to make room.
    VideoFrame picture = Picture(timestamp + i);
    buffer_.DeliverFrame(&picture);
    ASSERT_EQ(0u, picture.length) << "picture " << i;
  }
  VideoFrame refused = Picture(timestamp + 301);
  buffer_.DeliverFrame(&refused);
  EXPECT_EQ(I420BufferSize(16, 16), refused.length);
  EXPECT_EQ(0x33, refused.buffer[0]);
}

TEST_F(StreamBufTest, RestartRendersOnlyNewPictures) {
  ASSERT_EQ(0, buffer_.Start());
  channel_.SetTimeBase(TimeBaseFor(90000, 2900));
  ASSERT_TRUE(channel_.WaitForPasses(2, seconds(10)));
  // Due in 2.9 s on a standing clock, so it is still waiting when Stop drops it.
  VideoFrame old_picture = Picture(90000);
  buffer_.DeliverFrame(&old_picture);
  EXPECT_EQ(0, buffer_.Stop());
  channel_.SetTimeBase(std::nullopt);
  ASSERT_EQ(0, buffer_.Start());
  ASSERT_EQ(0, buffer_.Start()) << "a second start is harmless";
  VideoFrame new_picture = Picture(180000);
  buffer_.DeliverFrame(&new_picture);
  ASSERT_TRUE(channel_.WaitForRendered(1));
  // Goes past the old picture's due time; the further passes would bring it out if it had survived
  // the stop.
  clock_.AdvanceTimeMillis(3000);
  ASSERT_TRUE(channel_.WaitForPasses(channel_.passes() + 3, seconds(10)));
  EXPECT_EQ((std::vector<uint32_t>{180000}), channel_.rendered());
}

} // namespace
} // namespace webrtc
