/*
 * Chooses the encoder flags that keep one of two long-term references, golden or alternate,
 * untouched while the other can be refreshed. Key frames, reference updates and acknowledgements
 * set the state that EncodeFlags reads, and EncodeFlags itself restarts the refresh timer. Times
 * are 90 kHz ticks, and their unsigned differences stay right when the counter wraps.
 */
#include "video/coding/reference_picture_selection.h"

#include "video/coding/video_encoder.h"

namespace webrtc {
namespace {

constexpr uint32_t kRefreshUnacknowledgedTicks = 3 * 90000;
constexpr uint32_t kRefreshAcknowledgedTicks = 10 * 90000;
// Five round trips, in 90 kHz ticks per ms of round-trip time.
constexpr uint32_t kSliRefreshTicksPerRttMs = 5 * 90;

} // namespace

void ReferencePictureSelection::Reset() { *this = ReferencePictureSelection(); }

void ReferencePictureSelection::OnKeyFrame(uint32_t timestamp) {
  reference_timestamp_ = timestamp;
  ack_seen_ = false;
  reference_acknowledged_ = false;
  golden_established_ = true;
}

void ReferencePictureSelection::OnReferenceUpdate(uint32_t timestamp, bool golden_refreshed) {
  reference_timestamp_ = timestamp;
  ack_seen_ = false;
  reference_acknowledged_ = false;
  golden_established_ = !golden_refreshed;
}

void ReferencePictureSelection::ReceivedAck(uint32_t timestamp) {
  // A repeated acknowledgement returns here, so the two references cannot swap roles twice for one
  // refresh.
  if (reference_acknowledged_ || timestamp != reference_timestamp_)
    return;
  reference_acknowledged_ = true;
  if (ack_seen_)
    golden_established_ = !golden_established_;
  ack_seen_ = true;
}

bool ReferencePictureSelection::ReceivedSLI(uint32_t now, int32_t rtt_ms) {
  // At a round trip of 100 ms this is 45000 ticks, so at most one refresh is granted per half
  // second.
  if (now - last_refresh_time_ <= static_cast<uint32_t>(rtt_ms) * kSliRefreshTicksPerRttMs)
    return false;
  last_refresh_time_ = now;
  return true;
}

int32_t ReferencePictureSelection::EncodeFlags(bool send_refresh, uint32_t now) {
  const int32_t base = golden_established_ ? (kFlagNoUpdateGolden | kFlagNoPredictFromAlternate)
                                           : (kFlagNoUpdateAlternate | kFlagNoPredictFromGolden);
  const uint32_t age = now - reference_timestamp_;
  const bool update_due =
      reference_acknowledged_ ? age > kRefreshAcknowledgedTicks : age > kRefreshUnacknowledgedTicks;
  if (update_due || send_refresh) {
    reference_timestamp_ = now;
    reference_acknowledged_ = false;
    // The refresh frame must not build on the last frame, which the receiver may have lost; it
    // predicts from the established reference only.
    return base | kFlagNoPredictFromLast |
           (golden_established_ ? kFlagRefreshAlternate : kFlagRefreshGolden);
  }
  return base | kFlagNoUpdateGolden | kFlagNoUpdateAlternate;
}

} // namespace webrtc
