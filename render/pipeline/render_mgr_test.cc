/*
 * Tests how frames are routed to sinks and how changes of the sink table behave beside deliveries.
 * Each special sink makes one situation: one records what it gets, one blocks inside its delivery,
 * one changes the table from there, and one checks that a frame is whole. Frames are filled with a
 * single byte value, so one byte tells whose content arrived, and the frame's address tells the
 * caller's frame from a copy.
 */
#include "render/pipeline/render_mgr.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace layout {
namespace {

using webrtc::VideoFrame;

// The window-event slots belong to the layout manager; here they do nothing.
class RoutingOnly : public RenderMgr {
public:
  void OnMouseTap(void *, const std::string &, voip2::MouseTap, voip2::ViewArea) override {}
  void OnButtonPressed(void *, const std::string &, voip::ButtonType) override {}
  void OnContentAspectChanged(void *, float) override {}
  void OnVideoStreamChanged(void *, const std::string &, bool) override {}
  void OnPreviewPointTapped(void *, float, float) override {}
  void OnPreviewScaleChanged(void *, float) override {}
  void OnPreviewAnchorChanged(void *, int32_t) override {}
};

// Makes a 4 by 2 picture, 12 bytes in I420 (8 luma, 2 for each chroma plane), all set to the fill
// value.
VideoFrame MakeFrame(uint8_t fill, uint32_t timestamp) {
  VideoFrame frame(webrtc::kVideoI420);
  frame.width = 4;
  frame.height = 2;
  frame.timestamp = timestamp;
  const uint32_t size = webrtc::I420BufferSize(frame.width, frame.height);
  EXPECT_EQ(0, frame.VerifyAndAllocate(size));
  std::memset(frame.buffer, fill, size);
  EXPECT_EQ(0, frame.SetLength(size));
  return frame;
}

// Noted during the delivery, because the copy buffer is overwritten for the next sink. The address
// is kept for comparison and is not followed afterwards.
struct Delivery {
  const VideoFrame *frame;
  uint32_t timestamp;
  uint8_t first_byte;
};

class RecordingSink : public webrtc::ViEFrameCallback {
public:
  void DeliverFrame(const VideoFrame &frame) override {
    std::lock_guard<std::mutex> hold(lock_);
    // An empty frame is recorded with a first byte of 0 instead of reading its buffer.
    deliveries_.push_back({&frame, frame.timestamp, frame.length ? frame.buffer[0] : uint8_t{0}});
  }
  std::vector<Delivery> deliveries() const {
    std::lock_guard<std::mutex> hold(lock_);
    return deliveries_;
  }

private:
  mutable std::mutex lock_;
  std::vector<Delivery> deliveries_;
};

TEST(RenderMgrTest, CopiesForAllButTheLastSink) {
  struct Case {
    const char *label;
    int sinks;
  };
  const Case cases[] = {{"one sink", 1}, {"two sinks", 2}, {"three sinks", 3}};
  for (const Case &c : cases) {
    RoutingOnly manager;
    // Built at its full size: the manager keeps plain pointers to the sinks, so they must not
    // move, and their mutex rules out moving them anyway.
    std::vector<RecordingSink> sinks(c.sinks);
    for (RecordingSink &sink : sinks) {
      ASSERT_TRUE(manager.AddFrameSink("peer", &sink)) << c.label;
    }
    const VideoFrame frame = MakeFrame(0x5A, 77);
    manager.OnVideoFrame("peer", frame);

    // Stays null until the first copy is seen. One sink gives no copy and two give one, so the
    // comparison of buffers takes place with three sinks.
    const VideoFrame *copy_buffer = nullptr;
    for (int i = 0; i < c.sinks; ++i) {
      const std::vector<Delivery> got = sinks[i].deliveries();
      ASSERT_EQ(1u, got.size()) << c.label << " sink " << i;
      EXPECT_EQ(77u, got[0].timestamp) << c.label << " sink " << i;
      EXPECT_EQ(0x5A, got[0].first_byte) << c.label << " sink " << i;
      if (i == c.sinks - 1) {
        EXPECT_EQ(&frame, got[0].frame) << c.label << ": the last sink gets the caller's frame";
      } else {
        EXPECT_NE(&frame, got[0].frame) << c.label << " sink " << i << " gets a copy";
        if (copy_buffer != nullptr) {
          EXPECT_EQ(copy_buffer, got[0].frame) << c.label << ": one copy buffer per name";
        }
        copy_buffer = got[0].frame;
      }
    }
  }
}

TEST(RenderMgrTest, SinkTableChanges) {
  RoutingOnly manager;
  RecordingSink sink;
  RecordingSink other;
  const VideoFrame frame = MakeFrame(1, 1);

  // A duplicate registration leaves one entry: one delivery, of the caller's own frame.
  ASSERT_TRUE(manager.AddFrameSink("peer", &sink));
  ASSERT_TRUE(manager.AddFrameSink("peer", &sink));
  manager.OnVideoFrame("peer", frame);
  ASSERT_EQ(1u, sink.deliveries().size());
  // A second entry for the sink would have shown up as two deliveries, the first of them a copy.
  EXPECT_EQ(&frame, sink.deliveries()[0].frame);

  // Frames go by name only.
  ASSERT_TRUE(manager.AddFrameSink("other", &other));
  manager.OnVideoFrame("nobody", frame);
  manager.OnVideoFrame("other", frame);
  EXPECT_EQ(1u, sink.deliveries().size());
  EXPECT_EQ(1u, other.deliveries().size());

  // One removal empties the list; later frames of that name go nowhere.
  ASSERT_TRUE(manager.RemoveFrameSink("peer", &sink));
  manager.OnVideoFrame("peer", frame);
  EXPECT_EQ(1u, sink.deliveries().size());

  // Unknown names and sinks change nothing.
  EXPECT_TRUE(manager.RemoveFrameSink("nobody", &sink));
  EXPECT_TRUE(manager.RemoveFrameSink("other", &sink));
  manager.OnVideoFrame("other", frame);
  EXPECT_EQ(2u, other.deliveries().size());
  // The null sink is turned down before the table is touched, so no empty entry for "peer" is left
  // behind.
  EXPECT_FALSE(manager.AddFrameSink("peer", nullptr));
}

// A sink that blocks inside its delivery until the test lets it go.
class BlockingSink : public webrtc::ViEFrameCallback {
public:
  // Waits without a time limit, so a test that delivers to this sink must call Release or the
  // delivering thread never ends. finished_ is set as the last step, which lets a test tell a
  // completed delivery from one still inside.
  void DeliverFrame(const VideoFrame &) override {
    std::unique_lock<std::mutex> hold(lock_);
    inside_ = true;
    changed_.notify_all();
    changed_.wait(hold, [this] { return released_; });
    finished_ = true;
  }
  void WaitInside() {
    std::unique_lock<std::mutex> hold(lock_);
    ASSERT_TRUE(changed_.wait_for(hold, std::chrono::seconds(10), [this] { return inside_; }));
  }
  void Release() {
    std::lock_guard<std::mutex> hold(lock_);
    released_ = true;
    changed_.notify_all();
  }
  bool finished() {
    std::lock_guard<std::mutex> hold(lock_);
    return finished_;
  }

private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool inside_ = false;
  bool released_ = false;
  bool finished_ = false;
};

TEST(RenderMgrTest, RemovalWaitsForADeliveryInProgress) {
  RoutingOnly manager;
  BlockingSink sink;
  ASSERT_TRUE(manager.AddFrameSink("peer", &sink));
  const VideoFrame frame = MakeFrame(2, 2);
  std::thread deliverer([&] { manager.OnVideoFrame("peer", frame); });
  // From here the delivery surely holds the gate. Without this wait the removal could come first,
  // and the frame would find no sink.
  sink.WaitInside();

  std::atomic<bool> removed{false};
  std::atomic<bool> delivery_done_at_removal{false};
  std::thread remover([&] {
    manager.RemoveFrameSink("peer", &sink);
    // Read straight after the removal returns, so it records whether the delivery had ended at
    // that moment and not at some later one.
    delivery_done_at_removal = sink.finished();
    removed = true;
  });
  // The removal must still be waiting after a while; then the delivery ends and it goes on.
  std::mutex idle;
  std::condition_variable never;
  std::unique_lock<std::mutex> hold(idle);
  // Nothing notifies this condition, so it serves as a pause of 100 ms, long enough for a removal
  // that did not wait to show itself.
  never.wait_for(hold, std::chrono::milliseconds(100), [&] { return removed.load(); });
  EXPECT_FALSE(removed.load());
  hold.unlock();
  sink.Release();
  deliverer.join();
  remover.join();
  EXPECT_TRUE(removed.load());
  EXPECT_TRUE(delivery_done_at_removal.load());
}

// A sink that changes the sink table from inside its delivery.
class ReentrantSink : public webrtc::ViEFrameCallback {
public:
  ReentrantSink(RenderMgr &manager, bool add) : manager_(manager), add_(add) {}
  void DeliverFrame(const VideoFrame &) override {
    // The add goes to a name not yet in the table, the removal to the very name being delivered;
    // both are refused before they reach the gate.
    result_ = add_ ? manager_.AddFrameSink("late", this) : manager_.RemoveFrameSink("peer", this);
    ++calls_;
  }
  // Starts as true, so a false seen later must come from a refused change.
  bool result_ = true;
  int calls_ = 0;

private:
  RenderMgr &manager_;
  bool add_;
};

TEST(RenderMgrTest, ChangesFromInsideADeliveryAreRefused) {
  for (bool add : {true, false}) {
    RoutingOnly manager;
    ReentrantSink sink(manager, add);
    ASSERT_TRUE(manager.AddFrameSink("peer", &sink));
    manager.OnVideoFrame("peer", MakeFrame(3, 3));
    EXPECT_EQ(1, sink.calls_) << (add ? "add" : "remove");
    EXPECT_FALSE(sink.result_) << (add ? "add" : "remove");
    // The refused removal left the sink in place, and outside a delivery changes work.
    manager.OnVideoFrame("peer", MakeFrame(3, 4));
    // A second call proves that the sink is still registered after its own refused removal.
    EXPECT_EQ(2, sink.calls_) << (add ? "add" : "remove");
    EXPECT_TRUE(manager.RemoveFrameSink("peer", &sink));
  }
}

// Checks that the copy it is given is whole: every byte the same as the first.
class WholeFrameSink : public webrtc::ViEFrameCallback {
public:
  // Looks for a mix of two frames in two ways: within the bytes, and between the bytes and the
  // timestamp, whose low byte carries the same fill. The second finds a buffer that is uniform but
  // belongs to another frame.
  void DeliverFrame(const VideoFrame &frame) override {
    for (uint32_t i = 1; i < frame.length; ++i) {
      if (frame.buffer[i] != frame.buffer[0]) {
        torn_ = true;
        return;
      }
    }
    if ((frame.timestamp & 0xFF) != frame.buffer[0]) {
      torn_ = true;
    }
  }
  // Atomic because several threads can be inside the last sink at the same time. It is set and
  // never cleared, so one bad frame is enough.
  std::atomic<bool> torn_{false};
};

TEST(RenderMgrTest, FramesOnSeveralThreadsWhileSinksChange) {
  RoutingOnly manager;
  WholeFrameSink first;
  WholeFrameSink second;
  WholeFrameSink coming_and_going;
  ASSERT_TRUE(manager.AddFrameSink("peer", &first));
  ASSERT_TRUE(manager.AddFrameSink("peer", &second));
  constexpr int kThreads = 4;
  constexpr int kFrames = 300;
  std::vector<std::thread> deliverers;
  for (int t = 0; t < kThreads; ++t) {
    deliverers.emplace_back([&manager, t] {
      // Each thread's frames carry their own fill; a copy shared between threads would mix them.
      VideoFrame frame(webrtc::kVideoI420);
      frame.width = 64;
      frame.height = 64;
      const uint32_t size = webrtc::I420BufferSize(frame.width, frame.height);
      ASSERT_EQ(0, frame.VerifyAndAllocate(size));
      ASSERT_EQ(0, frame.SetLength(size));
      for (int i = 0; i < kFrames; ++i) {
        // Gives each thread its own range: thread 0 uses 0 to 49 and thread 3 uses 150 to 199,
        // which still fits a byte. Thread 2 at i = 75 writes 100 + 25 = 125.
        const uint8_t fill = static_cast<uint8_t>(t * 50 + i % 50);
        std::memset(frame.buffer, fill, size);
        frame.timestamp = fill;
        manager.OnVideoFrame("peer", frame);
      }
    });
  }
  // While the third sink is registered, the second one gets copies; once it is gone, the second is
  // last again and gets the caller's frame. The loop so switches the second sink between both
  // paths while frames arrive.
  for (int i = 0; i < 200; ++i) {
    manager.AddFrameSink("peer", &coming_and_going);
    manager.RemoveFrameSink("peer", &coming_and_going);
  }
  // Joined before the flags are read and before the sinks and the manager, which the threads still
  // use, go out of scope.
  for (std::thread &deliverer : deliverers) {
    deliverer.join();
  }
  EXPECT_FALSE(first.torn_.load());
  EXPECT_FALSE(second.torn_.load());
  EXPECT_FALSE(coming_and_going.torn_.load());
}

} // namespace
} // namespace layout
