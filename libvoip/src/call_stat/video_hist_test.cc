// The frame histograms on the test clock: bucket edges, what a start, a stop and a report do,
// and the two reports handed to the sink.
#include "libvoip/src/call_stat/video_hist.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/time_utils.h"
#include "libvoip/src/call_stat/call_stat_int.h"
#include "testing/fake_clock.h"

namespace {

using voip::call_stat::CallStatInt;

// Holds copies, because AddHistogram gets references to vectors that live only until ReportLocked
// returns.
struct Reported {
  int call_id;
  std::string name;
  std::vector<int> bounds;
  std::vector<int> values;
  CallStatInt::HistogramInfo info;
};

// Records the histograms; every other report is ignored.
class HistogramSink : public CallStatInt {
public:
  // In order of arrival: one report adds the delta histogram first and the size histogram second,
  // so the tests read even indexes for deltas and odd ones for sizes.
  std::vector<Reported> reported;

  void AddHistogram(int call_id, const std::string &name, const std::vector<int> &bounds,
                    const std::vector<int> &values, const HistogramInfo &info) override {
    reported.push_back({call_id, name, bounds, values, info});
  }

  // VideoHist calls nothing but AddHistogram on its sink, so the values returned from here on have
  // no effect on these tests.
  int CreateConferenceCall(const std::string &, const uint8_t *, const std::string &, bool, bool,
                           unsigned) override {
    return kNoCall;
  }
  int CreateInvitedPeerCall(const std::string &, const uint8_t *, const std::string &,
                            unsigned) override {
    return kNoCall;
  }
  int CreateConferencePeerCall(const std::string &, const std::string &, const uint8_t *,
                               const std::string &, unsigned) override {
    return kNoCall;
  }
  int CreateIncomingCall(const std::string &, bool, const uint8_t *, const std::string &,
                         bool) override {
    return kNoCall;
  }
  int CreateOutgoingCall(const std::string &) override { return kNoCall; }
  int LookupCall(const std::string &, const uint8_t *, size_t) override { return kNoCall; }
  void OnAnswerReceived(int, voip::call_stat::AnswerCode, bool, const std::string &) override {}
  void OnAnswerSent(int, voip::call_stat::AnswerCode, bool, const std::string &) override {}
  void OnAudioSendChanged(int, bool) override {}
  void OnVideoSendChanged(int, bool) override {}
  void OnCallAccepted(int) override {}
  void OnCallDeclined(int) override {}
  void OnCallEnded(int, int) override {}
  void OnCameraStopped() override {}
  void OnIceConfigRequested(int) override {}
  void OnAllocationResult(int, bool) override {}
  void OnInviteSent(int, bool, const std::string &) override {}
  void OnSessionGuid(int, const uint8_t *) override {}
  void OnPermissionStatus1(unsigned) override {}
  void OnPermissionStatus2(unsigned) override {}
  void OnSendVideoCodec(const webrtc::VideoCodec &, unsigned, bool) override {}
  void OnSendVoiceCodec(const webrtc::VoiceCodec &, bool) override {}
  void OnTransportMsgReceived(int, const std::string &) override {}
  void OnTransportMsgSent(int, const std::string &) override {}
  void OnRingingReceived(int) override {}
  void OnEarlyMedia(int, int) override {}
  void SetAccountId(const std::string &) override {}
  void OnCaptureDeviceStatus(VideoCaptureDeviceType, VideoCaptureDeviceLocation,
                             DeviceStatusCode) override {}
  void OnCaptureDeviceValue(int) override {}
  void EnablePublisher(bool, const std::string &, const std::string &,
                       const std::string &) override {}
  void SetProxySettings(int, const std::string &, const std::string &,
                        const std::string &) override {}
  void OnEarlySessionEnd(voip::call_stat::CallRecord *, bool) override {}
  void OnAudioDeviceStatus(DeviceStatusCode) override {}
  void OnAudioDevicePath(AudioDevicePathCode) override {}
  void OnAudioDeviceText(const std::string &) override {}
  void SetPeerValue(const std::string &, unsigned, const std::string &) override {}
  void SetInfo(const std::string &) override {}
  void SetPair(const std::string &, const std::string &) override {}
  void OnNetworkType(int) override {}
  void OnNetworkFlag(bool) override {}
  void OnMaskLoadStatus(const std::string &, int) override {}
  void OnMaskState(bool) override {}
  void OnMaskFlag(bool) override {}
  void SetCallProxyType(int, int) override {}
  void MarkActiveCalls() override {}
  void OnDeviceText1(const std::string &) override {}
  void SetValueTextAll(int, const std::string &) override {}
  void OnVideoEncoderCheck(const webrtc::VideoEncoderStat &) override {}
};

constexpr int kCallId = 7;

class VideoHistTest : public testing::Test {
protected:
  // The order of these members matters. The histogram borrows the sink, so the sink is declared
  // first and is destroyed after it.
  talk_base::ScopedFakeClock clock_;
  HistogramSink sink_;
  // Interval 0 turns periodic reports off, so this histogram reports only when a test calls
  // Report.
  webrtc::VideoHist hist_{&sink_, "peer@x", 0, kCallId, "v.Rx.FrameDelta", "v.Rx.FrameSize"};

  // Frames of 320x240 after each gap in ms; the first is added at once.
  void AddFrames(const std::vector<int> &gaps_ms) {
    // The clock moves before the frame is added: {10, 30, 50} puts frames at 10, 40 and 90 ms and
    // gives the deltas 30 and 50. If the histogram already has a previous frame, the first gap
    // becomes a delta as well.
    for (int gap : gaps_ms) {
      clock_.AdvanceTimeMillis(gap);
      hist_.Add(320, 240);
    }
  }
};

// Each case makes exactly one delta and checks all 52 buckets, so a count in a wrong bucket shows
// as well as a missing one.
TEST_F(VideoHistTest, DeltasLandInTheirBuckets) {
  // The pairs sit on both sides of the edges: 4 and 5 around the first bucket's end, 24 and 25
  // around the second's, 999 and 1000 around the overflow bucket's start.
  struct Case {
    int delta_ms;
    int bucket;
  } cases[] = {{0, 0}, {4, 0}, {5, 1}, {24, 1}, {25, 2}, {999, 50}, {1000, 51}, {60000, 51}};
  for (const Case &c : cases) {
    hist_.Start();
    AddFrames({0, c.delta_ms});
    // The reset clears the counts and the previous frame, so the next case starts from zero on the
    // same histogram.
    hist_.Report(true);
    hist_.Stop();
    ASSERT_EQ(sink_.reported.size(), 2u) << c.delta_ms;
    const std::vector<int> &values = sink_.reported[0].values;
    ASSERT_EQ(values.size(), 52u) << c.delta_ms;
    for (int i = 0; i < 52; ++i)
      EXPECT_EQ(values[i], i == c.bucket ? 1 : 0) << c.delta_ms << " bucket " << i;
    sink_.reported.clear();
  }
}

// Checks the figures of a report against hand-computed ones, then that a report without reset
// keeps counting on top of them.
TEST_F(VideoHistTest, DeltaReportCarriesBoundsMeanDeviationAndTicks) {
  const int start = static_cast<int>(talk_base::Time());
  hist_.Start();
  AddFrames({10, 30, 50});
  hist_.Report(false);
  ASSERT_EQ(sink_.reported.size(), 2u);
  // This reference must not be used after the next Report, since adding to the vector can move its
  // elements.
  const Reported &delta = sink_.reported[0];
  EXPECT_EQ(delta.call_id, kCallId);
  EXPECT_EQ(delta.name, "v.Rx.FrameDelta");
  ASSERT_EQ(delta.bounds.size(), 52u);
  EXPECT_EQ(delta.bounds[0], 5);
  EXPECT_EQ(delta.bounds[1], 25);
  EXPECT_EQ(delta.bounds[49], 985);
  EXPECT_EQ(delta.bounds[50], 1000);
  EXPECT_EQ(delta.bounds[51], 9999);
  EXPECT_FALSE(delta.info.param_1 || delta.info.param_2);
  ASSERT_TRUE(delta.info.param_3 && delta.info.param_4);
  EXPECT_FLOAT_EQ(*delta.info.param_3, 40.0f);
  // sqrt((30-40)^2 + (50-40)^2) / 2
  EXPECT_FLOAT_EQ(*delta.info.param_4, std::sqrt(200.0f) / 2);
  EXPECT_EQ(delta.info.start_tick, start);
  // The stop tick is that of the last frame, 10 + 30 + 50 ms after the start. The start tick is
  // that of Start, not of the first frame.
  EXPECT_EQ(delta.info.stop_tick, start + 90);

  // Without reset the counts stay.
  AddFrames({20});
  hist_.Report(false);
  ASSERT_EQ(sink_.reported.size(), 4u);
  // The new 20 ms delta falls in bucket 1, as (20 - 5) / 20 is 0 before the 1 is added. The
  // earlier 30 and 50 ms deltas are still in buckets 2 and 3.
  EXPECT_EQ(sink_.reported[2].values[1], 1);
  EXPECT_EQ(sink_.reported[2].values[2], 1);
  EXPECT_EQ(sink_.reported[2].values[3], 1);
}

TEST_F(VideoHistTest, EqualDeltasNeverGiveANaNDeviation) {
  hist_.Start();
  // Eight frames give seven deltas of 33 ms, and the radicand is 7623 - 15246 + 7623 = 0, the
  // lowest value a true spread can have.
  AddFrames({0, 33, 33, 33, 33, 33, 33, 33});
  hist_.Report(false);
  ASSERT_EQ(sink_.reported.size(), 2u);
  ASSERT_TRUE(sink_.reported[0].info.param_4);
  EXPECT_FALSE(std::isnan(*sink_.reported[0].info.param_4));
  EXPECT_NEAR(*sink_.reported[0].info.param_4, 0.0f, 1e-3);
}

// The sizes are added out of order and one of them twice, to show that the report sorts by key and
// merges equal sizes.
TEST_F(VideoHistTest, SizeReportHasAscendingKeysAndNoInfo) {
  hist_.Start();
  const unsigned sizes[][2] = {{640, 480}, {320, 240}, {640, 480}, {1280, 720}, {320, 180}};
  for (const auto &size : sizes) {
    clock_.AdvanceTimeMillis(33);
    hist_.Add(size[0], size[1]);
  }
  hist_.Report(false);
  ASSERT_EQ(sink_.reported.size(), 2u);
  const Reported &sizes_report = sink_.reported[1];
  EXPECT_EQ(sizes_report.name, "v.Rx.FrameSize");
  // The width is in the upper bits, so keys sort by width first and then by height: 320x180 comes
  // before 320x240. The counts add up to five, because the first frame has a size though it has no
  // delta.
  EXPECT_EQ(sizes_report.bounds, (std::vector<int>{320 << 16 | 180, 320 << 16 | 240,
                                                   640 << 16 | 480, 1280 << 16 | 720}));
  EXPECT_EQ(sizes_report.values, (std::vector<int>{1, 1, 2, 1}));
  const CallStatInt::HistogramInfo &info = sizes_report.info;
  EXPECT_FALSE(info.param_1 || info.param_2 || info.param_3 || info.param_4 || info.start_tick ||
               info.stop_tick);
}

// A report needs two frames in one run. Sizes alone do not cause one, as the case with a single
// frame shows.
TEST_F(VideoHistTest, NothingIsReportedWithoutADelta) {
  struct Case {
    const char *name;
    bool start;
    std::vector<int> gaps;
  } cases[] = {
      {"never started", false, {0, 20, 20}},
      {"one frame", true, {0}},
      {"no frame", true, {}},
  };
  for (const Case &c : cases) {
    // A new histogram for each case keeps the running state and the previous frame of one case out
    // of the next.
    webrtc::VideoHist hist(&sink_, "p", 0, kCallId, "d", "s");
    if (c.start)
      hist.Start();
    for (int gap : c.gaps) {
      clock_.AdvanceTimeMillis(gap);
      hist.Add(320, 240);
    }
    hist.Report(true);
    EXPECT_TRUE(sink_.reported.empty()) << c.name;
  }
}

// Frames at 0 and 40 ms, two ignored ones while stopped, then two more 40 ms apart. A delta across
// the pause would be 580 ms and land in bucket 29.
TEST_F(VideoHistTest, NoDeltaSpansAPauseAndStoppedFramesAreIgnored) {
  hist_.Start();
  AddFrames({0, 40});
  hist_.Stop();
  AddFrames({40, 40}); // ignored
  hist_.Start();
  AddFrames({500, 40}); // the first after the start gives no delta
  hist_.Report(true);
  ASSERT_EQ(sink_.reported.size(), 2u);
  const std::vector<int> &values = sink_.reported[0].values;
  EXPECT_EQ(values[2], 2); // two 40 ms deltas
  // The sum over all buckets shows that no further delta was counted anywhere, which the check of
  // bucket 2 alone would miss.
  int total = 0;
  for (int count : values)
    total += count;
  EXPECT_EQ(total, 2);
  // All four frames added while running count by size, including the first after the restart,
  // which gives no delta.
  EXPECT_EQ(sink_.reported[1].values, (std::vector<int>{4}));
}

TEST_F(VideoHistTest, PeriodicReportResetsAfterTheInterval) {
  webrtc::VideoHist hist(&sink_, "p", 1, kCallId, "d", "s");
  hist.Start();
  // The interval runs from this first frame, not from Start.
  hist.Add(320, 240); // sets the report tick
  for (int i = 0; i < 30; ++i) {
    clock_.AdvanceTimeMillis(40);
    hist.Add(320, 240);
  }
  // 1200 ms after the first frame: one report of the deltas before it, then counting afresh.
  ASSERT_EQ(sink_.reported.size(), 2u);
  // The comparison is strict, so the frame at 1000 ms is still counted and is the 25th delta. The
  // frame at 1040 ms triggers the report.
  EXPECT_EQ(sink_.reported[0].values[2], 25);
  sink_.reported.clear();
  hist.Report(true);
  ASSERT_EQ(sink_.reported.size(), 2u);
  // The frame at 1040 ms became the first of the new run, so only those at 1080, 1120, 1160 and
  // 1200 ms give deltas.
  EXPECT_EQ(sink_.reported[0].values[2], 4);
}

} // namespace
