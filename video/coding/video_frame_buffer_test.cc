#include "video/coding/video_frame_buffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "media/rtp_timestamp_unwrapper.h"

namespace webrtc {
namespace {

constexpr uint32_t kNow = 500000;

// A decoded picture that arrived at `arrival_ms` with RTP time `timestamp`.
VideoFrame Picture(uint32_t timestamp, uint32_t arrival_ms, uint32_t width = 16) {
  VideoFrame frame(kVideoI420);
  frame.VerifyAndAllocate(I420BufferSize(width, 16));
  frame.SetLength(I420BufferSize(width, 16));
  frame.width = width;
  frame.height = 16;
  frame.timestamp = timestamp;
  frame.rtp_time_ms = timestamp / 90;
  frame.time_ms = arrival_ms;
  return frame;
}

TEST(VideoFrameBufferTest, WithoutTimeBaseOnlyTheNewestWaitingPictureIsRendered) {
  VideoFrameBuffer store;
  for (uint32_t width : {16u, 32u, 48u}) {
    VideoFrame frame = Picture(90 * width, kNow - 5, width);
    store.InsertFrame(&frame);
    EXPECT_EQ(frame.length, 0u) << "the caller gets an empty spare back";
  }
  uint32_t next_wake = 0;
  VideoFrame *due = store.FrameToRender(&next_wake, 100, kNow);
  ASSERT_NE(due, nullptr);
  EXPECT_EQ(due->width, 48u);
  EXPECT_EQ(next_wake, kNow + 33);
  EXPECT_EQ(store.ready_count(), 0u);
  EXPECT_EQ(store.free_count(), 2u);
  store.ReturnFrame(due);
  EXPECT_EQ(store.free_count(), 3u);
  EXPECT_EQ(due->width, 0u);
  EXPECT_EQ(due->length, 0u);
  EXPECT_EQ(store.FrameToRender(&next_wake, 100, kNow), nullptr);
}

// Render time = base + timestamp / 90; the base here puts timestamp 0 at kNow.
TEST(VideoFrameBufferTest, RenderTimeDecidesDueWaitingAndDropped) {
  struct Case {
    const char *name;
    int32_t ahead_ms; // render time minus now
    bool rendered;
    bool still_waiting;
  } cases[] = {
      {"due now", 0, true, false},
      {"10 ms ahead is due", 10, true, false},
      {"20 ms ahead waits", 20, false, true},
      {"3000 ms ahead waits", 3000, false, true},
      {"5 s ahead is dropped", 5000, false, false},
      {"1000 ms late is still rendered", -1000, true, false},
      {"1001 ms late is dropped", -1001, false, false},
  };
  for (const Case &c : cases) {
    VideoFrameBuffer store;
    const int32_t base = static_cast<int32_t>(kNow) - 1000;
    store.SetRenderDelay(base);
    VideoFrame frame = Picture(static_cast<uint32_t>(1000 + c.ahead_ms) * 90, kNow);
    store.InsertFrame(&frame);
    uint32_t next_wake = 0;
    VideoFrame *due = store.FrameToRender(&next_wake, 100, kNow);
    EXPECT_EQ(due != nullptr, c.rendered) << c.name;
    EXPECT_EQ(store.ready_count(), c.still_waiting ? 1u : 0u) << c.name;
    if (c.still_waiting) {
      EXPECT_EQ(next_wake, kNow + static_cast<uint32_t>(c.ahead_ms) + 2) << c.name;
    }
    if (due == nullptr && !c.still_waiting) {
      EXPECT_EQ(store.free_count(), 1u) << c.name;
    }
    store.ReturnFrame(due);
  }
}

// The base is the arrival clock minus the sender's media clock: 0 is as good a value as any.
TEST(VideoFrameBufferTest, ABaseOfZeroIsABase) {
  VideoFrameBuffer store;
  store.SetRenderDelay(0);
  VideoFrame frame = Picture((kNow + 500) * 90, kNow);
  store.InsertFrame(&frame);
  uint32_t next_wake = 0;
  EXPECT_EQ(store.FrameToRender(&next_wake, 100, kNow), nullptr) << "due in 500 ms";
  EXPECT_EQ(next_wake, kNow + 500 + 2);
  VideoFrame *due = store.FrameToRender(&next_wake, 100, kNow + 500);
  ASSERT_NE(due, nullptr);
  store.ReturnFrame(due);
}

// A late picture (its last packet came by re-send) is shown as long as the next is not due yet;
// once the next is due as well it is stale, dropped and counted. The base puts timestamp 0 at
// kNow - 1000; pictures are named by their render time minus now.
TEST(VideoFrameBufferTest, ALatePictureIsShownUntilTheNextIsDue) {
  struct Case {
    const char *name;
    std::vector<int32_t> ahead_ms; // oldest first
    std::vector<int32_t> shown;    // turn by turn, each turn at the next wake
    int32_t dropped;
  } cases[] = {
      {"on time, one after the other", {0, 45, 90}, {0, 45, 90}, 0},
      {"late, the next not yet due", {-30, 5, 50}, {-30, 5, 50}, 0},
      {"late, the next due now", {-45, 0, 45}, {0, 45}, 1},
      {"two late, both passed by", {-100, -55, -10, 35}, {-10, 35}, 2},
      {"late, the next within the due margin", {-40, 8}, {-40, 8}, 0},
      {"far too late, the next on time", {-1500, 0}, {0}, 1},
  };
  for (const Case &c : cases) {
    VideoFrameBuffer store;
    store.SetRenderDelay(static_cast<int32_t>(kNow) - 1000);
    for (int32_t ahead : c.ahead_ms) {
      VideoFrame frame = Picture(static_cast<uint32_t>(1000 + ahead) * 90, kNow);
      store.InsertFrame(&frame);
    }
    std::vector<int32_t> shown;
    uint32_t now = kNow;
    for (size_t turn = 0; turn < c.ahead_ms.size() + 2; ++turn) {
      uint32_t next_wake = 0;
      VideoFrame *due = store.FrameToRender(&next_wake, 100, now);
      if (due != nullptr)
        shown.push_back(static_cast<int32_t>(due->timestamp / 90) - 1000);
      store.ReturnFrame(due);
      now = next_wake;
    }
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_EQ(store.frames_dropped(), c.dropped) << c.name;
  }
}

// Pictures 33 ms apart whose 32-bit RTP timestamp wraps between the third and the fourth, dated
// on the unwrapped line as the receiving channel dates them. Picture i is due at kNow + 33 i.
// Dated by timestamp / 90, those after the wrap fell 13 h into the past and were dropped.
TEST(VideoFrameBufferTest, PicturesAcrossTheTimestampWrapAreShownInTurn) {
  constexpr uint32_t kFirstMs = 47721858 - 2 * 33; // the last whole ms before the wrap, less two
  struct Case {
    const char *name;
    std::vector<int> pictures;  // in the order they reach the store
    int32_t first_turn_late_ms; // the first turn runs this long after the first is due
    std::vector<int> shown;
  } cases[] = {
      {"in order", {0, 1, 2, 3, 4, 5}, 0, {0, 1, 2, 3, 4, 5}},
      {"the last before the wrap late, the next not yet due", {2, 3, 4, 5}, 20, {2, 3, 4, 5}},
      {"the last before the wrap late, the next due as well", {2, 3, 4, 5}, 33, {3, 4, 5}},
  };
  for (const Case &c : cases) {
    VideoFrameBuffer store;
    RtpTimestampUnwrapper unwrapper;
    const int first = c.pictures.front();
    store.SetRenderDelay(static_cast<int32_t>(kNow - kFirstMs - 33 * static_cast<uint32_t>(first)));
    for (int picture : c.pictures) {
      VideoFrame frame = Picture((kFirstMs + 33 * static_cast<uint32_t>(picture)) * 90, kNow);
      frame.rtp_time_ms = RtpTimeMs(unwrapper.Unwrap(frame.timestamp), 90);
      store.InsertFrame(&frame);
    }
    std::vector<int> shown;
    uint32_t now = kNow + static_cast<uint32_t>(c.first_turn_late_ms);
    for (size_t turn = 0; turn < c.pictures.size() + 2; ++turn) {
      uint32_t next_wake = 0;
      VideoFrame *due = store.FrameToRender(&next_wake, 100, now);
      if (due != nullptr) {
        shown.push_back(static_cast<int>((due->rtp_time_ms - kFirstMs) / 33));
        const auto late =
            static_cast<int32_t>(now - kNow - 33 * static_cast<uint32_t>(shown.back() - first));
        EXPECT_TRUE(late >= -10 && late <= c.first_turn_late_ms + 2)
            << c.name << ": picture " << shown.back() << " shown " << late << " ms late";
      }
      store.ReturnFrame(due);
      now = next_wake;
    }
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_EQ(store.frames_dropped(), static_cast<int32_t>(c.pictures.size() - c.shown.size()))
        << c.name;
  }
}

TEST(VideoFrameBufferTest, NextWakeFollowsTheShortestIntervalBetweenPictures) {
  VideoFrameBuffer store;
  const uint32_t base = kNow;
  store.SetRenderDelay(static_cast<int32_t>(base));
  uint32_t next_wake = 0;
  // Pictures 20 ms apart, each rendered when due.
  for (uint32_t i = 1; i <= 3; ++i) {
    VideoFrame frame = Picture(i * 20 * 90, base + i * 20);
    store.InsertFrame(&frame);
    VideoFrame *due = store.FrameToRender(&next_wake, 100, base + i * 20);
    ASSERT_NE(due, nullptr) << i;
    store.ReturnFrame(due);
  }
  EXPECT_EQ(next_wake, base + 60 + 2 * 20 - 1);
}

TEST(VideoFrameBufferTest, StoreRefusesThe302ndWaitingPicture) {
  VideoFrameBuffer store;
  for (int i = 1; i <= 301; ++i) {
    VideoFrame frame = Picture(0, kNow);
    ASSERT_EQ(store.InsertFrame(&frame), i);
  }
  VideoFrame frame = Picture(0, kNow);
  EXPECT_EQ(store.InsertFrame(&frame), -1);
  EXPECT_NE(frame.length, 0u) << "a refused picture stays the caller's";
}

TEST(VideoFrameBufferTest, TimeBaseMovesOnlyBeyond50Ms) {
  // A picture of timestamp 0 is due at the base in use; the turn runs 20 ms before the first
  // base, so the picture waits unless the base moved back.
  struct Case {
    int32_t offset;
    int32_t base_in_use_offset;
  } cases[] = {{50, 0}, {-50, 0}, {51, 51}, {-51, -51}};
  const uint32_t first_base = kNow;
  const uint32_t now = first_base - 20;
  for (const Case &c : cases) {
    VideoFrameBuffer store;
    store.SetRenderDelay(static_cast<int32_t>(first_base));
    store.SetRenderDelay(static_cast<int32_t>(first_base) + c.offset);
    VideoFrame frame = Picture(0, now);
    store.InsertFrame(&frame);
    uint32_t next_wake = 0;
    VideoFrame *due = store.FrameToRender(&next_wake, 100, now);
    const uint32_t render_ms = first_base + static_cast<uint32_t>(c.base_in_use_offset);
    EXPECT_EQ(due != nullptr, static_cast<int32_t>(render_ms - now) <= 10) << c.offset;
    if (due == nullptr) {
      EXPECT_EQ(next_wake, render_ms + 2) << c.offset;
    }
    store.ReturnFrame(due);
  }
}

// A base that steps back 100 ms with pictures waiting would make two of them due at once; it
// is reached by half the shortest picture interval (15 ms at first) per picture shown instead.
TEST(VideoFrameBufferTest, ABaseThatStepsBackIsReachedPictureByPicture) {
  VideoFrameBuffer store;
  const int32_t base = static_cast<int32_t>(kNow);
  for (uint32_t i = 0; i < 10; ++i) {
    VideoFrame frame = Picture(i * 40 * 90, kNow);
    store.InsertFrame(&frame);
  }
  std::vector<uint32_t> shown_at;
  uint32_t now = kNow;
  for (int turn = 0; turn < 14; ++turn) {
    store.SetRenderDelay(turn == 0 ? base : base - 100);
    uint32_t next_wake = 0;
    VideoFrame *due = store.FrameToRender(&next_wake, 100, now);
    if (due != nullptr)
      shown_at.push_back(now);
    store.ReturnFrame(due);
    now = next_wake;
  }
  EXPECT_EQ(store.frames_dropped(), 0);
  ASSERT_EQ(shown_at.size(), 10u);
  for (size_t i = 1; i < shown_at.size(); ++i)
    EXPECT_GE(shown_at[i] - shown_at[i - 1], 40u - 15u) << "picture " << i;
  EXPECT_EQ(shown_at.back(), static_cast<uint32_t>(base - 100) + 9 * 40 + 2) << "base reached";

  // Without a base (a new stream) pictures are shown on arrival at once, waiting ones or not.
  for (uint32_t i = 10; i < 12; ++i) {
    VideoFrame frame = Picture(i * 40 * 90, now);
    store.InsertFrame(&frame);
  }
  store.SetRenderDelay(std::nullopt);
  uint32_t next_wake = 0;
  VideoFrame *due = store.FrameToRender(&next_wake, 100, now);
  ASSERT_NE(due, nullptr);
  EXPECT_EQ(due->timestamp, 11u * 40 * 90) << "the newest";
  store.ReturnFrame(due);
}

TEST(VideoFrameBufferTest, DelayIsTheSmallestOneSecondMinimumOnceASecondHasPassed) {
  VideoFrameBuffer store;
  EXPECT_EQ(store.SetRenderDelay(std::nullopt), 0) << "nothing measured yet";
  uint32_t next_wake = 0;
  // The first turn opens a second at 0 ms; arrival-to-render delays of 40, 25 and 70 ms.
  const struct {
    uint32_t now;
    uint32_t delay;
  } turns[] = {{kNow, 40}, {kNow + 100, 25}, {kNow + 1200, 70}, {kNow + 2300, 90}};
  for (const auto &turn : turns) {
    VideoFrame frame = Picture(0, turn.now - turn.delay);
    store.InsertFrame(&frame);
    store.ReturnFrame(store.FrameToRender(&next_wake, 100, turn.now));
  }
  // Seconds closed at kNow (40), kNow + 1200 (min 25, 70) and kNow + 2300 (90).
  EXPECT_EQ(store.SetRenderDelay(std::nullopt), 25);
}

TEST(MinimumWindowTest, KeepsTheMinimumOfTheLastNValues) {
  MinimumWindow<10> window(0x7fffffff);
  EXPECT_EQ(window.Minimum(), 0x7fffffff);
  for (int32_t value = 1; value <= 10; ++value)
    window.Add(value);
  EXPECT_EQ(window.Minimum(), 1);
  window.Add(50); // replaces 1
  EXPECT_EQ(window.Minimum(), 2);
  for (int i = 0; i < 9; ++i)
    window.Add(60);
  EXPECT_EQ(window.Minimum(), 50);
}

} // namespace
} // namespace webrtc
