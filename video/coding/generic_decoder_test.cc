/*
 * Runs VCMGenericDecoder with a scripted codec in place of a real one. One test blocks the decoder
 * thread so that frames pile up and the backlog rule can be followed call by call. The other
 * decodes on the test's own thread under a fake clock, so each time is exact. Frames are owned by
 * a vector declared before the decoder, because the decoder keeps plain pointers to them.
 */
#include "video/coding/generic_decoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "base/event.h"
#include "base/thread.h"
#include "testing/fake_clock.h"
#include "testing/wait_until.h"

namespace webrtc {
namespace {

// A complete one-packet frame of the given type and key-frame index.
std::unique_ptr<VCMFrameBuffer> Frame(int32_t frame_type, int32_t layer_index = 0) {
  // Shared by all calls, so each new frame gets the next sequence number and a timestamp 3000
  // higher.
  static uint16_t sequence_number = 0;
  static const uint8_t byte = 0;
  auto frame = std::make_unique<VCMFrameBuffer>();
  frame->SetState(kStateEmpty);
  VideoPacket packet;
  packet.payload_type = kPayloadTypeVP8;
  // The increment happens here, and the next line reads the number already raised.
  packet.timestamp = 3000u * ++sequence_number;
  packet.sequence_number = sequence_number;
  packet.data = &byte;
  packet.size = 1;
  packet.first_packet = true;
  packet.marker_bit = true;
  packet.frame_type = frame_type;
  packet.layer_index = layer_index;
  packet.codec = kVideoCodecVP8;
  bool complete = false, duplicate = false;
  EXPECT_TRUE(frame->InsertPacket(packet, &complete, &duplicate));
  EXPECT_TRUE(complete);
  return frame;
}

// Each decode takes the next of `decode_ms` on the fake clock (0 once they run out) and fails
// where that time is negative.
class ScriptedDecoder : public VideoDecoder {
public:
  // A null clock is allowed: the times then have no effect, except that a negative one still fails
  // the decode.
  ScriptedDecoder(talk_base::FakeClock *clock, std::vector<int> decode_ms)
      : clock_(clock), decode_ms_(std::move(decode_ms)) {
    picture_.width = 2;
    picture_.height = 2;
  }
  bool InitDecode() override { return true; }
  bool Decode(const VCMEncodedFrame &, VideoFrame **picture, bool *damaged) override {
    *damaged = false;
    const int ms = next_ < decode_ms_.size() ? decode_ms_[next_] : 0;
    // Advances on failures too, so a failing entry is used up and the next call moves on.
    ++next_;
    if (ms < 0)
      return false;
    if (clock_ != nullptr)
      clock_->AdvanceTimeMillis(ms);
    *picture = &picture_;
    return true;
  }

private:
  talk_base::FakeClock *clock_;
  std::vector<int> decode_ms_;
  size_t next_ = 0;
  VideoFrame picture_;
};

class ScriptedFactory : public VideoDecoderFactory {
public:
  ScriptedFactory(talk_base::FakeClock *clock, std::vector<int> decode_ms)
      : clock_(clock), decode_ms_(std::move(decode_ms)) {}
  std::unique_ptr<VideoDecoder> Create(uint8_t) override {
    // Each decoder gets its own copy of the script and starts at its first entry.
    return std::make_unique<ScriptedDecoder>(clock_, decode_ms_);
  }

private:
  talk_base::FakeClock *clock_;
  std::vector<int> decode_ms_;
};

class CountingObserver : public VCMGenericDecoderObserver {
public:
  void OnFrameDecoded(VCMFrameBuffer *, VideoFrame *picture, bool) override {
    // The decoder thread counts while the test's thread polls pictures().
    std::lock_guard<std::mutex> hold(lock_);
    ++returned_;
    // Counts the pointer, not the size: the scripted decoder returns the same picture each time,
    // and its width is zero after the first delivery.
    pictures_ += picture != nullptr;
  }
  void SetDecoderReady(bool) override {}
  int pictures() {
    std::lock_guard<std::mutex> hold(lock_);
    return pictures_;
  }

private:
  std::mutex lock_;
  int returned_ = 0;
  int pictures_ = 0;
};

// Holds the decoder thread's queue until opened, so that frames stay pending.
class Gate : public talk_base::MessageHandler {
public:
  // Waits at most ten seconds, so a test that never opens the gate still ends.
  void OnMessage(talk_base::Message *) override { open_.Wait(10000); }
  void Open() { open_.Set(); }

private:
  talk_base::Event open_{true, false};
};

// A key frame of index 2 is decoded first, so that refresh frames of index 2 may restart.
// `step` lists, call by call, the frame types queued (at most a few each).
TEST(GenericDecoderTest, BacklogRuleKeepsThreeCallsThenCutsBackAndFlushesAtTheThirtieth) {
  struct Call {
    std::vector<int32_t> types; // kVideoFrameGolden frames carry index 2, or 3 when negative
    bool kept;
    size_t released;
    bool key_wanted;
  };
  struct Case {
    const char *name;
    std::vector<Call> calls;
    int filler_calls; // single predicted frames queued between the listed first and last calls
  };
  const int32_t d = kVideoFrameDelta, k = kVideoFrameKey, r = kVideoFrameGolden, other = -1;
  // Released counts follow from the queue. In the refresh case the calls add 4, 1, 2 and 2 frames;
  // the index 3 refresh at position 5 is passed over, and the index 2 one at position 7 releases
  // the seven before it. In the flush case 4 + 28 + 1 = 33 frames go at once, and the key frame
  // request stays false because the return value already tells the caller.
  const Case cases[] = {
      {"three pending never count", {{{d, d, d}, true, 0, false}, {{}, true, 0, false}}, 0},
      {"first three calls keep everything",
       {{{d, d, d, d}, true, 0, false}, {{d}, true, 0, false}, {{d}, true, 0, false}},
       0},
      {"fourth call cuts back to a key frame",
       {{{d, d, d, d}, true, 0, false},
        {{d}, true, 0, false},
        {{d}, true, 0, false},
        {{k}, true, 6, false}},
       0},
      {"fourth call cuts back to a refresh of the last key",
       {{{d, d, d, d}, true, 0, false},
        {{d}, true, 0, false},
        {{other, d}, true, 0, false},
        {{r, d}, true, 7, false}},
       0},
      {"more than six left after the cut want a key frame",
       {{{d, d, d, d}, true, 0, false},
        {{d}, true, 0, false},
        {{d}, true, 0, false},
        {{d}, true, 0, true}},
       0},
      {"thirtieth call flushes", {{{d, d, d, d}, true, 0, false}, {{d}, false, 33, false}}, 28},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<talk_base::Thread> thread = talk_base::CreateNamedThread("v.dec");
    ASSERT_TRUE(thread->Start());
    ScriptedFactory factory(nullptr, {});
    CountingObserver observer;
    std::vector<std::unique_ptr<VCMFrameBuffer>> frames;
    Gate gate;
    {
      VCMGenericDecoder decoder(&observer, thread.get(), &factory);
      std::vector<VCMFrameBuffer *> released;
      bool key_wanted = false;
      frames.push_back(Frame(k, 2));
      ASSERT_TRUE(decoder.QueueFrames({frames.back().get()}, &released, &key_wanted));
      // The first key frame has to be out of the queue before the gate closes. Otherwise it would
      // count as pending and shift the expected numbers, and the layer index to match would not be
      // set yet.
      talk_base::WaitUntil([&] { return observer.pictures() != 0; }, 1000);
      ASSERT_EQ(observer.pictures(), 1);
      // From here the decoder thread sits in the gate, so the decode messages posted by
      // QueueFrames wait behind it.
      thread->Post(&gate, 0);

      std::vector<Call> calls = c.calls;
      for (int i = 0; i < c.filler_calls; ++i)
        calls.insert(calls.end() - 1, Call{{d}, true, 0, i >= 2});
      for (size_t n = 0; n < calls.size(); ++n) {
        SCOPED_TRACE(n + 1);
        std::vector<VCMFrameBuffer *> batch;
        for (int32_t type : calls[n].types) {
          frames.push_back(type == other ? Frame(r, 3) : Frame(type, 2));
          batch.push_back(frames.back().get());
        }
        released.clear();
        // QueueFrames sets this to true but never back to false, and it appends to `released`, so
        // both are reset before each call.
        key_wanted = false;
        EXPECT_EQ(decoder.QueueFrames(batch, &released, &key_wanted), calls[n].kept);
        EXPECT_EQ(released.size(), calls[n].released);
        EXPECT_EQ(key_wanted, calls[n].key_wanted);
      }
      // Checked while the gate is still closed, since decoding could change the flag.
      EXPECT_EQ(decoder.waiting_for_key_frame(), !calls.back().kept);
      // Has to come before the decoder's destructor, which sends its tear-down to the thread the
      // gate is holding.
      gate.Open();
    }
    thread->Stop();
  }
}

TEST(GenericDecoderTest, StatisticsAverageTheDecodeTimesAndTheIntervalsBetweenStarts) {
  talk_base::ScopedFakeClock clock;
  talk_base::AutoThread thread; // decodes at once on the test's thread
  // Decodes take 4, 10 and 1 ms; the fourth fails and is not counted.
  ScriptedFactory factory(&clock, {4, 10, 1, -1});
  CountingObserver observer;
  std::vector<std::unique_ptr<VCMFrameBuffer>> frames;
  VCMGenericDecoder decoder(&observer, &thread, &factory);
  std::vector<VCMFrameBuffer *> released;
  bool key_wanted = false;
  // The decoder was given the current thread, so QueueFrames decodes the frame before it returns.
  auto queue = [&](int32_t type) {
    frames.push_back(Frame(type));
    decoder.QueueFrames({frames.back().get()}, &released, &key_wanted);
  };

  queue(kVideoFrameKey);
  VideoDecoderStatistics one;
  decoder.GetStatistics(&one);
  EXPECT_EQ(one.frames_decoded, 1);
  EXPECT_EQ(one.decode_time_sum_ms, 4);
  EXPECT_EQ(one.interval_sum_ms, 0) << "no interval after a single frame";

  // The first decode took 4 ms from time 0, so the second starts at 34. It takes 10 and ends at
  // 44, and 20 more put the third start at 64.
  clock.AdvanceTimeMillis(30); // starts 34 ms apart
  queue(kVideoFrameDelta);
  clock.AdvanceTimeMillis(20); // starts 30 ms apart
  queue(kVideoFrameDelta);
  queue(kVideoFrameDelta); // fails
  queue(kVideoFrameDelta); // not decoded while waiting for a key frame
  VideoDecoderStatistics statistics;
  decoder.GetStatistics(&statistics);
  // The failed fourth frame adds neither a decode time nor an interval: (4 + 10 + 1) / 3 = 5 and
  // (34 + 30) / 2 = 32.
  EXPECT_EQ(statistics.frames_decoded, 3);
  EXPECT_EQ(statistics.longest_decode_ms, 10);
  EXPECT_EQ(statistics.decode_time_sum_ms, 5) << "average of 4, 10 and 1";
  EXPECT_EQ(statistics.longest_interval_ms, 34);
  EXPECT_EQ(statistics.interval_sum_ms, 32) << "average of 34 and 30";
  EXPECT_TRUE(decoder.waiting_for_key_frame());
  // Had the fifth frame reached the codec, the used-up script would have given a fourth picture.
  EXPECT_EQ(observer.pictures(), 3);
}

} // namespace
} // namespace webrtc
