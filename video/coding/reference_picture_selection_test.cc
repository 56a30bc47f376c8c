#include "video/coding/reference_picture_selection.h"

#include <gtest/gtest.h>

#include "video/coding/video_encoder.h"

namespace webrtc {
namespace {

constexpr int32_t kKeepGolden = kFlagNoUpdateGolden | kFlagNoPredictFromAlternate;
constexpr int32_t kKeepAlternate = kFlagNoUpdateAlternate | kFlagNoPredictFromGolden;
constexpr int32_t kUpdateNeither = kFlagNoUpdateGolden | kFlagNoUpdateAlternate;
constexpr uint32_t kSecond = 90000;

TEST(ReferencePictureSelectionTest, RefreshesEveryThreeSecondsUntilAcknowledgedThenEveryTen) {
  ReferencePictureSelection selection;
  const uint32_t key = 0xFFFF0000u; // the RTP clock wraps in between
  selection.OnKeyFrame(key);
  struct Step {
    uint32_t at;
    int32_t flags;
  } unacknowledged[] = {
      {key + kSecond, kKeepGolden | kUpdateNeither},
      {key + 3 * kSecond, kKeepGolden | kUpdateNeither},
      {key + 3 * kSecond + 1, kKeepGolden | kFlagNoPredictFromLast | kFlagRefreshAlternate},
      {key + 4 * kSecond, kKeepGolden | kUpdateNeither},
      {key + 6 * kSecond + 2, kKeepGolden | kFlagNoPredictFromLast | kFlagRefreshAlternate},
  };
  for (const Step &step : unacknowledged)
    EXPECT_EQ(selection.EncodeFlags(false, step.at), step.flags) << step.at - key;

  // The driver reports the refresh it encoded; the far end acknowledges it.
  const uint32_t refresh = key + 6 * kSecond + 2;
  selection.OnReferenceUpdate(refresh, false);
  selection.ReceivedAck(refresh);
  EXPECT_TRUE(selection.reference_acknowledged());
  EXPECT_EQ(selection.EncodeFlags(false, refresh + 9 * kSecond), kKeepGolden | kUpdateNeither);
  EXPECT_EQ(selection.EncodeFlags(false, refresh + 10 * kSecond + 1),
            kKeepGolden | kFlagNoPredictFromLast | kFlagRefreshAlternate);
}

TEST(ReferencePictureSelectionTest, AcknowledgementsCountOnlyForTheLastReference) {
  struct Case {
    const char *name;
    uint32_t ack_timestamp;
    bool acknowledged;
  } cases[] = {
      {"the last refresh", 5000, true},
      {"an older picture", 4000, false},
      {"a later picture", 6000, false},
  };
  for (const Case &c : cases) {
    ReferencePictureSelection selection;
    selection.OnKeyFrame(4000);
    selection.OnReferenceUpdate(5000, true);
    selection.ReceivedAck(c.ack_timestamp);
    EXPECT_EQ(selection.reference_acknowledged(), c.acknowledged) << c.name;
  }
}

TEST(ReferencePictureSelectionTest, SecondAcknowledgementSwapsTheEstablishedReference) {
  ReferencePictureSelection selection;
  selection.OnKeyFrame(100);
  EXPECT_TRUE(selection.golden_established());
  selection.ReceivedAck(100);
  EXPECT_TRUE(selection.golden_established()) << "first acknowledgement";
  // A refresh of the alternate reference (golden established), then its acknowledgement: the
  // far end now holds the alternate one.
  EXPECT_EQ(selection.EncodeFlags(true, 200) & kFlagRefreshAlternate, kFlagRefreshAlternate);
  selection.ReceivedAck(200);
  EXPECT_FALSE(selection.golden_established());
  EXPECT_EQ(selection.EncodeFlags(false, 300), kKeepAlternate | kUpdateNeither);
  selection.ReceivedAck(200);
  EXPECT_FALSE(selection.golden_established()) << "a repeated acknowledgement changes nothing";
}

TEST(ReferencePictureSelectionTest, SliceLossRefreshesAtMostOncePerFiveRoundTrips) {
  ReferencePictureSelection selection;
  const int32_t rtt_ms = 100; // five round trips: 45000 ticks
  EXPECT_TRUE(selection.ReceivedSLI(100000, rtt_ms));
  EXPECT_FALSE(selection.ReceivedSLI(100000 + 45000, rtt_ms));
  EXPECT_TRUE(selection.ReceivedSLI(100000 + 45001, rtt_ms));
}

} // namespace
} // namespace webrtc
