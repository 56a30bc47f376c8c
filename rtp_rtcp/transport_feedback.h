// Transport feedback for video in feedback mode. The receiver logs the sequence number and
// arrival time of every video packet and regularly sends a compact message back (Exp-Golomb
// coded steps); the sender keeps the last 1024 packets it sent, matches the feedback against
// them, measures delivery, in-flight and sending rates and the feedback round trip, picks
// packets to re-send, limits what may be in flight and decides a target rate of 25..4000
// kbit/s. The module's thread only.
#ifndef RTP_RTCP_TRANSPORT_FEEDBACK_H_
#define RTP_RTCP_TRANSPORT_FEEDBACK_H_

#include <cstddef>
#include <cstdint>

namespace webrtc {

constexpr int kFeedbackRing = 1024;
constexpr size_t kFeedbackHeaderBytes = 8;
constexpr size_t kFeedbackOverflowBytes = 6;
constexpr size_t kMaxFeedbackMessage = 1040;
constexpr uint16_t kFeedbackOverflowBits = 8191;
constexpr uint16_t kNoGiveUp = 0xFFFF;

struct FeedbackLog {
  uint16_t sequence[kFeedbackRing] = {};
  int32_t arrival[kFeedbackRing] = {};
  int32_t logged = 0;
  int32_t acknowledged = 0;
  uint16_t feedback_number = 0;
  int32_t covered[kFeedbackRing] = {};
  uint16_t peer_number = 0;
  uint16_t echoed_number = 0; // the peer number our last message echoed
};

// Forgets the logged packets; the feedback number goes on.
void FeedbackLog_Reset(FeedbackLog *log);
void FeedbackLog_Record(FeedbackLog *log, uint16_t sequence, int32_t arrival_ms);
// A message in `buffer` (kMaxFeedbackMessage bytes) carrying `value` as the give-up number: its
// length, 0 with nothing to report, or -1 for an overflow (the 6-byte message is in `buffer`).
// With no packet logged but a peer message not yet echoed, the header alone (no bits) goes, so
// that a peer who receives nothing from us still learns what its feedback covered.
int32_t FeedbackLog_Build(FeedbackLog *log, uint8_t *buffer, uint16_t value);
// The peer's message (its first 4 bytes are read, when there).
void FeedbackLog_OnPeerFeedback(FeedbackLog *log, const uint8_t *message, size_t length);

struct RateTracker {
  uint16_t last_ms = 0;
  int32_t bytes = 0;
  float gain = 0.01f;
  int32_t error = 0;
  int32_t absolute_error = 0;
  int32_t rate = 0; // bit/s
};

void RateTracker_Update(RateTracker *tracker, int32_t bytes, uint32_t now_ms);
inline int32_t RateTracker_Kbps(const RateTracker &tracker) { return tracker.rate / 1000; }

struct FeedbackSenderReport {
  int32_t sent_kbps = 0;
  int32_t delivery_kbps = 0;
  int32_t backlog_kbps = 0;
  int32_t target_kbps = 0;
  int32_t interval_ms = 0;
};

struct FeedbackSender {
  struct Entry {
    uint16_t sequence = 0;
    uint32_t first_send_ms = 0;
    uint32_t last_send_ms = 0;
    int32_t arrival_ms = 0;
    int32_t size = 0; // 0: none or given up
    int32_t resends = 0;
    int32_t acknowledgements = 0;
    bool sent = false;
  };
  Entry entries[kFeedbackRing];
  uint32_t highest_acknowledged_send_ms = 0;
  bool acknowledged_any = false;
  int64_t bytes_sent = 0, bytes_acknowledged = 0, bytes_given_up = 0, bytes_resent = 0;
  int32_t packets_sent = 0, packets_acknowledged = 0, packets_given_up = 0;
  // Round trip (ms): envelopes, their baselines, average and deviations.
  float lower = 100, upper = 100, lower_base = 0, upper_base = 0;
  float average = 0, deviation = 0, absolute_deviation = 0;
  int32_t minimum = 0x3FFFFFFF;
  uint32_t minimum_relaxed_ms = 0;
  bool baseline_frozen = false;
  RateTracker delivery, sending, backlog, outstanding;
  float interval_ms = 100;
  uint32_t last_decision_ms = 0;
  bool decided = false;
  int32_t target_kbps = 300;
  int32_t window = 3;
  int32_t burst_kbps = 0;
  uint16_t last_sequence = 0;
  bool any_sent = false;
  uint16_t give_up = kNoGiveUp;
  bool feedback_seen = false;
  bool waiting = false;
  int32_t refusals = 0;
};

void FeedbackSender_Init(FeedbackSender *sender, float interval_ms, int32_t target_kbps);
// Clears the record; the window stays unless `reset_window`.
void FeedbackSender_Reset(FeedbackSender *sender, bool reset_window);
// A packet queued for pacing, not sent yet.
void FeedbackSender_Register(FeedbackSender *sender, uint16_t sequence, int32_t size,
                             uint32_t now_ms);
void FeedbackSender_OnSent(FeedbackSender *sender, uint16_t sequence, int32_t size,
                           uint32_t now_ms);
// The packets the message newly acknowledged, or -1 for an overflow or an impossible length.
int32_t FeedbackSender_OnFeedback(FeedbackSender *sender, const uint8_t *message, size_t length,
                                  uint32_t now_ms);
void FeedbackSender_AdjustWindow(FeedbackSender *sender);
// Up to `max` sequence numbers to re-send, oldest first; a packet first sent more than a second
// ago is given up instead.
int32_t FeedbackSender_PickResends(FeedbackSender *sender, uint16_t *list, int32_t max,
                                   uint32_t now_ms);
void FeedbackSender_OnResendResult(FeedbackSender *sender, uint16_t sequence, uint32_t now_ms,
                                   int32_t result);
bool FeedbackSender_MaySend(FeedbackSender *sender);
// Decides the target when due; returns the delivery rate in kbit/s.
int32_t FeedbackSender_Report(FeedbackSender *sender, uint32_t now_ms, FeedbackSenderReport *out);

} // namespace webrtc

#endif // RTP_RTCP_TRANSPORT_FEEDBACK_H_
