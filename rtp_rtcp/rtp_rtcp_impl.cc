/*
 * Runs one audio or video channel's RTP and RTCP: it sends packets, sorts incoming ones, and turns
 * the peer's reports into a send rate, re-sends and key frame requests. Incoming RTCP goes through
 * HandleRtcp to its helpers; incoming RTP feeds the path statistics and, for video in feedback
 * mode, the arrival log that ProcessFeedback reports from. In normal mode report blocks drive the
 * rate control and NACKs the re-sends; in feedback mode APP messages drive both through the
 * FeedbackSender. Registration, status, statistics and incoming packets are handed to the owner
 * thread with SendCall, while the send, process and estimate calls run on the caller's thread.
 */
#include "rtp_rtcp/rtp_rtcp_impl.h"

#include <algorithm>
#include <cstring>

#include "audio/coding/audio_codec_table.h"
#include "base/byte_order.h"
#include "base/thread_call.h"
#include "base/tick_time.h"
#include "rtp_rtcp/rtp_rtcp_mgr_impl.h"
#include "rtp_rtcp/rtp_utility.h"

namespace webrtc {
namespace {

// Shortest input that either receive entry point looks at, RTCP included; anything below it is
// refused before a byte is read.
constexpr uint16_t kMinRtpPacket = 8;
// The APP name of the transport feedback reports, which are not the channel's.
constexpr uint32_t kFeedbackAppName = 3;
constexpr uint8_t kProbeSubtype = 1;
constexpr uint32_t kProbeName = 1;
constexpr uint8_t kSizeProbeSubtype = 2;
constexpr uint32_t kSizeProbeName = 2;
constexpr uint32_t kProbeIntervalMs = 1000;
constexpr uint32_t kSizeCheckIntervalMs = 5000;
// Serves twice: a longer missing list is answered with a key frame request instead of a NACK, and
// it sizes the two stack arrays of one re-send round in HandleFeedback, so raising it also grows
// that stack frame.
constexpr int kMaxNackItems = 256;
constexpr uint32_t kUnknownRttNackSpacingMs = 100;
// 20 bytes of IPv4 header plus 8 of UDP, added to packet lengths wherever a rate on the wire is
// measured, so that sent and received rates compare like with like.
constexpr size_t kIpUdpOverhead = 28;
constexpr int kAudioCells = 200;
constexpr int kVideoCells = 4000;
constexpr int32_t kAudioClockHz = 48000;
constexpr int32_t kVideoClockHz = 90000;
// Lowest ratio from the bottleneck bank at which a rate estimate is booked as confident;
// PathStatistics::OnReceived does the comparison.
constexpr float kAudioConfidence = 0.75f;
constexpr float kVideoConfidence = 0.5f;
constexpr uint8_t kFeedbackSubtype = 3;
constexpr float kFeedbackStartIntervalMs = 100;
constexpr int32_t kFeedbackStartKbps = 300;
constexpr uint16_t kFeedbackResendSpacingMs = 20;
// Timing of ProcessFeedback: for this long after a key frame or a gap, reports follow the fast
// spacing or a short quiet in the media, and otherwise the slow spacing.
constexpr uint32_t kFastFeedbackSpanMs = 1999;
constexpr uint32_t kSlowFeedbackMs = 100;
constexpr uint32_t kFastFeedbackMs = 50;
constexpr uint32_t kMediaQuietMs = 4;

} // namespace

// The thread that constructs the object becomes owner_, on which the SendCall closures run. The
// RTCP halves are given pointers to the other members, so those have to live inside the same
// object and the object must stay where it was built.
RtpRtcpImpl::RtpRtcpImpl(int32_t id, bool audio, RtpRtcpMgrImpl *manager)
    : owner_(talk_base::Thread::Current()), clock_(Clock::GetRealTimeClock()), id_(id),
      audio_(audio), manager_(manager), rtp_sender_(id, audio, clock_),
      rtp_receiver_(audio, clock_), rtcp_sender_(id, audio, clock_, &rtp_sender_, &rtp_receiver_),
      rtcp_receiver_(clock_, &rtcp_sender_),
      rate_control_(RateControl_Create(id), RateControl_Free),
      size_prober_(SizeProber_Create(), SizeProber_Free),
      feedback_sender_(std::make_unique<FeedbackSender>()),
      feedback_log_(std::make_unique<FeedbackLog>()),
      audio_statistics_(kAudioCells, kAudioClockHz, kAudioConfidence),
      video_statistics_(kVideoCells, kVideoClockHz, kVideoConfidence) {
  FeedbackSender_Init(feedback_sender_.get(), kFeedbackStartIntervalMs, kFeedbackStartKbps);
  // Without this the RTCP halves would start out with an SSRC other than the one rtp_sender_ puts
  // on the media.
  TakeOwnSsrc();
  RegisterPayloads();
}

// Messages still queued on the owner thread for this handler are dropped, since running one after
// this point would touch a dead object.
RtpRtcpImpl::~RtpRtcpImpl() { owner_->Clear(this); }

RtpRtcpImpl::PathStatistics::PathStatistics(int cells, int32_t clock_hz, float confidence)
    : clock_hz(clock_hz), confidence(confidence),
      bank(BottleneckBank_Create(cells), BottleneckBank_Free) {
  // The tracker converts between RTP timestamps and arrival times, so it needs the media clock
  // before the first packet. IncomingPacket repeats this reset when the payload type changes.
  DelayTracker_Reset(&tracker, clock_hz);
}

// Each received packet passes through a chain: the tracker gives the expected arrival for its
// timestamp, the bank compares expected with actual arrival to estimate the bottleneck rate and
// queue, and the accumulator books that result as confident or not. The received rate is sampled
// apart from this and does not depend on the estimate.
void RtpRtcpImpl::PathStatistics::OnReceived(uint32_t timestamp, uint32_t arrival_ms,
                                             size_t bytes) {
  const int32_t arrival = static_cast<int32_t>(arrival_ms);
  const int32_t expected = DelayTracker_Update(&tracker, timestamp, arrival);
  BottleneckResult result;
  BottleneckBank_Update(bank.get(), static_cast<int32_t>(bytes), arrival, expected, &result);
  BwAccumulator_Add(&accumulator, result.rate_kbps, result.ratio >= confidence, arrival_ms,
                    result.peak_queue_bytes, result.peak_queue_ms);
  RateSampler_Add(&received, static_cast<uint32_t>(bytes), arrival_ms);
}

// Fills in all but the round trip fields, which ReadRtt adds afterwards.
void RtpRtcpImpl::PathStatistics::Report(BwEstimatorStatisticReport &report) {
  BwAccumulatorReport estimator;
  BwAccumulator_Report(&accumulator, &estimator);
  report.confident_ms = estimator.limited_ms;
  report.unconfident_ms = estimator.other_ms;
  report.mean_estimate = estimator.mean_rate;
  report.minimum_estimate = estimator.minimum_rate;
  report.maximum_estimate = estimator.maximum_rate;
  // The report's numbered names hide their units: the fifth outputs carry queue delay in
  // milliseconds, the fourth ones queue size in bytes. Keep the pairs straight, as both are plain
  // numbers and a swap would go unnoticed.
  report.mean_fifth_output = estimator.mean_queue_ms;
  report.mean_fourth_output = estimator.mean_queue_bytes;
  report.maximum_fifth_output = estimator.maximum_queue_ms;
  report.maximum_fourth_output = estimator.maximum_queue_bytes;
  RateSampler_Report(&sent, &report.send_rate);
  RateSampler_Report(&received, &report.receive_rate);
}

void RtpRtcpImpl::RegisterPayloads() {
  // The audio_ test sits in the loop condition, so a video channel skips the table altogether.
  for (int row = 0; row < kAudioCodecRowCount && audio_; ++row) {
    const CodecDescription &codec = CodecRow(row)->codec;
    const char *name = codec.plname;
    // These three are registered for receiving but not as payloads to send media with.
    if (!PayloadNameEquals(name, "RED") && !PayloadNameEquals(name, "cn") &&
        !PayloadNameEquals(name, "telephone-event"))
      rtp_sender_.RegisterPayload(name, static_cast<int8_t>(codec.pltype),
                                  static_cast<uint32_t>(codec.plfreq));
    // A negative rate in the table cannot be passed on as a bit rate, so it is registered as 0.
    rtp_receiver_.AddReceivePayload(name, static_cast<uint8_t>(codec.pltype), codec.plfreq,
                                    static_cast<uint8_t>(codec.channels),
                                    codec.rate < 0 ? 0 : codec.rate);
  }
  if (!audio_) {
    // The numbers here must match the receive registrations below, as both ends of a call use the
    // same fixed types.
    rtp_sender_.RegisterPayload("VP8", 120, 90000);
    rtp_sender_.RegisterPayload("H264", 122, 90000);
    rtp_receiver_.AddReceivePayload("VP8", 120, 90000, 1, 0);
    rtp_receiver_.AddReceivePayload("H264", 122, 90000, 1, 0);
  }
}

// Both RTCP halves hold their own copy of our SSRC, so this has to run again after every step that
// may give rtp_sender_ a new one: construction, a change of sending status and a collision.
void RtpRtcpImpl::TakeOwnSsrc() {
  rtcp_sender_.SetSSRC(rtp_sender_.SSRC());
  rtcp_receiver_.SetSSRC(rtp_sender_.SSRC());
}

// Arrives on the owner thread with a closure packed by SendCall and runs it; without this handler
// none of the marshalled calls below would do their work.
void RtpRtcpImpl::OnMessage(talk_base::Message *message) { talk_base::RunCall(message); }

int32_t RtpRtcpImpl::RegisterAudioChannelFeedback(RtpAudioChannelFeedback *feedback) {
  talk_base::SendCall(owner_, this, kRegisterAudioFeedback, [&] { audio_feedback_ = feedback; });
  return 0;
}

int32_t RtpRtcpImpl::RegisterTransport(Transport *transport) {
  talk_base::SendCall(owner_, this, kRegisterTransport, [&] {
    rtp_sender_.RegisterTransport(transport);
    rtcp_sender_.RegisterTransport(transport);
  });
  return 0;
}

int32_t RtpRtcpImpl::SetSendingStatus(bool sending) {
  talk_base::SendCall(owner_, this, kSetSendingStatus, [&] {
    // Repeating the present status must change nothing, or it would reset the probing and the
    // collision flag in mid-stream.
    if (rtcp_sender_.Sending() == sending)
      return;
    if (sending)
      SizeProber_Reset(size_prober_.get());
    // A size confirmed by probing belongs to one sending period, so each start and stop falls back
    // to the default until a new probe confirms more.
    max_packet_size_ = kDefaultMaxPacketSize;
    SizeProber_SetEnabled(size_prober_.get(), sending && !audio_);
    rtcp_sender_.SetSending(sending);
    rtp_sender_.SetSendingStatus(sending);
    // Arms HandleNewRemoteSsrc again, which deals with one collision per sending period.
    collision_handled_ = false;
    TakeOwnSsrc(); // new after a stop
    if (!sending) {
      RateControl_Reset(rate_control_.get());
      rtp_sender_.ResetCounters();
    }
    manager_->UpdateSendingState(id_, sending);
  });
  return 0;
}

int32_t RtpRtcpImpl::SendTelephoneEvent(uint8_t event, uint16_t length_ms, uint8_t level) {
  // Stays -1 unless the closure stores the sender's answer. The closure writes to this local by
  // reference, which works because SendCall returns after it has run.
  int32_t result = -1;
  talk_base::SendCall(owner_, this, kSendTelephoneEvent,
                      [&] { result = rtp_sender_.SendTelephoneEvent(event, length_ms, level); });
  return result;
}

// Bit 0 switches the channel to feedback mode; a mask without it leaves feedback_mode_ as it was.
// The whole mask is kept in mode_mask_.
int32_t RtpRtcpImpl::SetMode(uint32_t mask) {
  talk_base::SendCall(owner_, this, kSetMode, [&] {
    mode_mask_ = mask;
    if (mask & 1)
      feedback_mode_ = kFeedbackMode;
  });
  return 0;
}

// Turns the decoder's state into RTCP. The return value concerns the picture acknowledgement
// alone: the result of sending the RPSI, or the negative picture id when there is none to
// acknowledge. A null state or an audio channel gives 0 and sends nothing.
int32_t RtpRtcpImpl::SendFeedback(const VideoStreamState *state, uint8_t payload_type,
                                  uint32_t now_ms) {
  int32_t result = 0;
  talk_base::SendCall(owner_, this, kSendFeedback, [&] {
    if (state == nullptr || audio_)
      return;
    // -1 means nothing decoded yet, so an earlier number is kept. ProcessFeedback later tells the
    // peer this number.
    if (state->last_decoded_sequence_number != -1)
      last_decoded_sequence_ = state->last_decoded_sequence_number;
    // A key frame repairs lost slices too, so the slice loss message is sent just when no key
    // frame is asked for.
    if (state->send_key_frame_request)
      rtcp_sender_.SendRTCP(kRtcpPli);
    else if (state->send_slice_loss)
      rtcp_sender_.SendRTCP(kRtcpSli);
    if (state->picture_id_to_ack >= 0)
      result =
          rtcp_sender_.SendRTCP(kRtcpRpsi, 0, nullptr, 0, state->picture_id_to_ack, payload_type);
    else
      result = state->picture_id_to_ack;
    if (state->missing_count <= 0)
      return;
    // With this much missing, a fresh key frame costs less than naming each packet: 256 entries
    // still go out as a NACK, 257 become a PLI.
    if (state->missing_count > kMaxNackItems) {
      rtcp_sender_.SendRTCP(kRtcpPli);
      return;
    }
    SendNack(*state, now_ms);
  });
  return result;
}

// Expects missing_count above zero, which SendFeedback checks; with zero the read of the last
// entry would fall before the array.
void RtpRtcpImpl::SendNack(const VideoStreamState &state, uint32_t now_ms) {
  const int count = std::min(state.missing_count, VideoStreamState::kMaxMissing);
  uint16_t average_rtt = 0;
  const bool known = rtcp_receiver_.GetRtt(nullptr, &average_rtt, nullptr, nullptr) == 0;
  // One and a half round trips plus 5 ms of slack. With an average of 50 ms this gives 80, and the
  // test below then holds back a repeat for 3 * 80 + 500 = 740 ms; with no known round trip it is
  // 800 ms.
  const uint32_t spacing =
      known ? static_cast<uint32_t>(1.5 * average_rtt + 5) : kUnknownRttNackSpacingMs;
  // The last entry stands for the whole list: a new loss at the end changes it and lets the NACK
  // through at once, while changes further up do not.
  const uint16_t last = state.missing[count - 1];
  // The same list again before its answer could have come is not worth sending.
  if (nack_sent_ && static_cast<int32_t>(now_ms - 3 * spacing - 500 - last_nack_ms_) < 0 &&
      last == last_nack_sequence_)
    return;
  nack_sent_ = true;
  last_nack_ms_ = now_ms;
  last_nack_sequence_ = last;
  rtcp_sender_.SendRTCP(kRtcpNack, static_cast<uint16_t>(count), state.missing, average_rtt);
}

// Leaves the fields as they are when no round trip is known, so callers clear the report first.
void RtpRtcpImpl::ReadRtt(BwEstimatorStatisticReport &report) const {
  uint16_t average = 0, minimum = 0, maximum = 0;
  if (rtcp_receiver_.GetRtt(nullptr, &average, &minimum, &maximum) != 0)
    return;
  report.minimum_rtt_ms = minimum;
  report.maximum_rtt_ms = maximum;
  report.average_rtt_ms = average;
}

void RtpRtcpImpl::GetStatistics(BwEstimatorStatisticReport &report) {
  talk_base::SendCall(owner_, this, kGetStatistics, [&] {
    // Cleared first so that fields nobody fills, such as an unknown round trip, read as defaults
    // and not as the caller's old values.
    report = BwEstimatorStatisticReport();
    audio_statistics_.Report(report);
    ReadRtt(report);
  });
}

void RtpRtcpImpl::GetStatistics(BwEstimatorStatisticReport &report,
                                VideoRetransmitStatistics &retransmits) {
  talk_base::SendCall(owner_, this, kGetVideoStatistics, [&] {
    report = BwEstimatorStatisticReport();
    video_statistics_.Report(report);
    ReadRtt(report);
    retransmits.requested = nack_requested_;
    retransmits.answered = nack_answered_;
    retransmits.bytes = resent_bytes_;
    // The retransmit counters cover the time since the last such read, so two readers would each
    // see part of the total. Clearing happens on the owner thread, inside the same closure as the
    // read.
    nack_requested_ = nack_answered_ = resent_bytes_ = 0;
  });
}

// The start rate is also what GetEstimate returns in normal mode until the first receiver report
// yields a new one.
void RtpRtcpImpl::SetSendParams(uint32_t start_kbps, uint32_t min_kbps, uint32_t max_kbps) {
  estimate_kbps_ = start_kbps;
  RateControl_SetRates(rate_control_.get(), start_kbps, min_kbps, max_kbps);
}

int32_t RtpRtcpImpl::SelectSendPayloadType(int8_t payload_type) {
  return rtp_sender_.SetSendPayloadType(payload_type);
}

int32_t RtpRtcpImpl::SendPacket(const uint8_t *packet, size_t length) {
  const uint32_t now = static_cast<uint32_t>(TickTime::MillisecondTimestamp());
  // Bytes 2 and 3 of an RTP packet hold its sequence number, hence the length test. The packet is
  // noted before it leaves, so that feedback on it cannot arrive ahead of its entry.
  if (!audio_ && length >= 4)
    FeedbackSender_OnSent(feedback_sender_.get(), LoadBigEndian16(packet + 2),
                          static_cast<int32_t>(length), now);
  // Counts the size on the wire: a 1200 byte packet is sampled as 1228.
  RateSampler_Add(&Statistics().sent, static_cast<uint32_t>(length + kIpUdpOverhead), now);
  return rtp_sender_.SendToNetwork(packet, length);
}

// Normal mode sets no limit of its own, while feedback mode caps the caller's limit at the current
// window. Audio is given 0.
int32_t RtpRtcpImpl::GetReleaseLimit(int32_t limit) const {
  if (audio_)
    return 0;
  if (feedback_mode_ == kNormalMode)
    return INT32_MAX;
  return std::min(limit, feedback_sender_->window);
}

uint32_t RtpRtcpImpl::GetEstimate(uint32_t now_ms) const {
  if (audio_)
    return 0;
  if (feedback_mode_ == kNormalMode)
    return estimate_kbps_;
  FeedbackSenderReport report;
  FeedbackSender_Report(feedback_sender_.get(), now_ms, &report);
  // Clamped before the cast, as a negative target would otherwise turn into a huge unsigned rate.
  return static_cast<uint32_t>(std::max(report.target_kbps, 0));
}

uint32_t RtpRtcpImpl::RetransmissionRate() const {
  return feedback_mode_ == kNormalMode ? rtp_sender_.RetransmitBitRate() : 0;
}

uint16_t RtpRtcpImpl::LastRtt() const {
  uint16_t last = 0;
  rtcp_receiver_.GetRtt(&last, nullptr, nullptr, nullptr);
  return last;
}

bool RtpRtcpImpl::GetCongestionState() const {
  if (audio_)
    return false;
  return !feedback_sender_->waiting && FeedbackSender_MaySend(feedback_sender_.get());
}

void RtpRtcpImpl::ResetFeedback(bool reset_window) {
  FeedbackSender_Reset(feedback_sender_.get(), reset_window);
}

void RtpRtcpImpl::ProcessFeedback(uint32_t now_ms) {
  if (audio_ || feedback_mode_ != kFeedbackMode)
    return;
  // Unsigned differences stay right when the millisecond clock wraps, as long as the real span
  // fits in 32 bits.
  const uint32_t since_report = now_ms - last_feedback_ms_;
  // Soon after a key frame or a gap in the numbers the peer hears at once what is missing, so
  // that its re-sends come while the frame can still be shown.
  const bool fast = now_ms - last_key_frame_arrival_ms_ <= kFastFeedbackSpanMs ||
                    (gap_seen_ && now_ms - last_gap_ms_ <= kFastFeedbackSpanMs);
  // In the fast phase a pause of more than 4 ms in the media is enough, which lets a burst of
  // packets finish before it is reported; steady media without such a pause is reported each 50
  // ms. Otherwise reports are 100 ms apart.
  const bool due =
      fast ? (now_ms - last_media_arrival_ms_ > kMediaQuietMs || since_report >= kFastFeedbackMs)
           : since_report >= kSlowFeedbackMs;
  if (!due)
    return;
  uint8_t message[kMaxFeedbackMessage];
  const uint16_t value =
      last_decoded_sequence_ < 0 ? kNoGiveUp : static_cast<uint16_t>(last_decoded_sequence_);
  const int32_t length = FeedbackLog_Build(feedback_log_.get(), message, value);
  // Nothing to report: last_feedback_ms_ stays untouched, so the next call tries again without
  // waiting out the spacing.
  if (length == 0)
    return;
  // A negative length means the log overflowed. The short overflow message still goes out, and the
  // flag makes LogReceived restart the log at the next key frame.
  if (length < 0)
    feedback_reset_ = true;
  rtcp_sender_.SendApp(kFeedbackSubtype, kFeedbackAppName, message,
                       static_cast<uint16_t>(length < 0 ? kFeedbackOverflowBytes : length));
  last_feedback_ms_ = now_ms;
}

// Takes in a peer's feedback message, then answers it in the same pass: update the sender, adjust
// its window, and re-send at most as many packets as that window allows. The order matters, as the
// picks depend on the window just adjusted.
void RtpRtcpImpl::HandleFeedback(const RtcpPacketInformation &information, uint32_t arrival_ms) {
  const std::vector<uint8_t> &data = information.app_data;
  FeedbackSender *sender = feedback_sender_.get();
  feedback_received_ = true;
  if (FeedbackSender_OnFeedback(sender, data.data(), data.size(), arrival_ms) < 0) {
    // The feedback could not be followed, so the sending state starts afresh and a key frame gives
    // the peer a picture that needs none of the earlier packets. The false is the reset_window
    // argument.
    FeedbackSender_Reset(sender, false);
    manager_->OnKeyFrameRequest(id_);
  }
  FeedbackSender_AdjustWindow(sender);
  uint16_t picks[kMaxNackItems];
  const int32_t count = FeedbackSender_PickResends(
      sender, picks, std::min<int32_t>(sender->window, kMaxNackItems), arrival_ms);
  if (count > 0) {
    int32_t results[kMaxNackItems];
    const int32_t bytes = rtp_sender_.OnReceivedNack(static_cast<uint16_t>(count), picks,
                                                     kFeedbackResendSpacingMs, results);
    // A negative byte count signals failure and must not be added to an unsigned total.
    resent_bytes_ += static_cast<uint32_t>(std::max(bytes, 0));
    nack_requested_ += static_cast<uint32_t>(count);
    bool lost = false;
    for (int32_t i = 0; i < count; ++i) {
      // Each pick is reported back with its own result, so the sender can tell a re-send from one
      // that did not happen.
      FeedbackSender_OnResendResult(sender, picks[i], arrival_ms, results[i]);
      nack_answered_ += results[i] == 1 ? 1 : 0; // went out now (0: re-sent just before)
      // -1 marks a packet that can no longer be re-sent. One such packet is enough for a key frame
      // request, made once after the loop however many there are.
      lost = lost || results[i] == -1;
    }
    if (lost)
      manager_->OnKeyFrameRequest(id_);
  }
  FeedbackLog_OnPeerFeedback(feedback_log_.get(), data.data(), data.size());
  // Comes last, so that a manager asking for the estimate or window sees the values after this
  // feedback.
  manager_->OnNetworkUpdate(arrival_ms);
}

// Notes an arriving video packet for the next feedback message and keeps the times that
// ProcessFeedback uses to choose its pace.
void RtpRtcpImpl::LogReceived(const WebRtcRTPHeader &header, bool restarted,
                              uint32_t payload_length, uint32_t arrival_ms) {
  if (restarted) {
    FeedbackLog_Reset(feedback_log_.get());
    feedback_reset_ = false;
    // The new stream numbers its packets independently, so its first one must not be compared with
    // the old highest and taken for a gap.
    logged_any_ = false;
  }
  if (header.codec_header.frame_type == kVideoFrameKey && header.codec_header.start_of_picture) {
    last_key_frame_arrival_ms_ = arrival_ms;
    if (feedback_reset_) {
      // After an overflow the log starts again with a key frame.
      FeedbackLog_Reset(feedback_log_.get());
      feedback_reset_ = false;
    }
  }
  if (payload_length == 0)
    return;
  const uint16_t sequence = header.sequence_number;
  // The signed 16-bit difference handles wrap-around: after 65534, number 1 gives 3, a gap, while
  // a late 65530 gives -4 and counts as neither a gap nor a new highest. Late packets are still
  // recorded below.
  if (logged_any_ && static_cast<int16_t>(sequence - highest_logged_) > 1) {
    gap_seen_ = true;
    last_gap_ms_ = arrival_ms;
  }
  if (!logged_any_ || static_cast<int16_t>(sequence - highest_logged_) > 0)
    highest_logged_ = sequence;
  logged_any_ = true;
  FeedbackLog_Record(feedback_log_.get(), sequence, static_cast<int32_t>(arrival_ms));
  last_media_arrival_ms_ = arrival_ms;
}

void RtpRtcpImpl::Process(uint32_t now_ms) {
  rtp_sender_.Process(now_ms);
  if (rtcp_sender_.TimeToSendReport(now_ms))
    rtcp_sender_.SendRTCP(kRtcpReport);
}

// Two handshakes share this call: a question repeated about once a second until the peer answers,
// and size probes that find how large a packet may be. Both wait until the channel is sending, and
// audio does neither.
void RtpRtcpImpl::ProcessProbe(uint32_t now_ms) {
  if (audio_ || !Sending())
    return;
  if (!probe_sent_ || now_ms - last_probe_ms_ > kProbeIntervalMs) {
    if (!probe_answered_) {
      // The probe-handshake word travels little-endian, as the peers' machines keep it.
      uint8_t question[4];
      StoreLittleEndian32(question, kProbeQuestion);
      rtcp_sender_.QueueApp(kProbeSubtype, kProbeName, question, sizeof(question));
    }
    probe_sent_ = true;
    last_probe_ms_ = now_ms;
  }
  uint8_t buffer[kDefaultMaxPacketSize];
  size_t length = 0;
  if (SizeProber_MakeProbe(size_prober_.get(), now_ms, buffer, sizeof(buffer), &length))
    rtcp_sender_.SendApp(kSizeProbeSubtype, kSizeProbeName, buffer, static_cast<uint16_t>(length));
  // The buffer is used again here, which relies on SendApp having finished with the probe's bytes.
  if (SizeProber_MakeAck(size_prober_.get(), now_ms, buffer, sizeof(buffer), &length))
    rtcp_sender_.QueueApp(kSizeProbeSubtype, kSizeProbeName, buffer, static_cast<uint16_t>(length));
  if (now_ms - last_size_check_ms_ >= kSizeCheckIntervalMs) {
    last_size_check_ms_ = now_ms;
    const uint16_t confirmed = SizeProber_ConfirmedSize(size_prober_.get());
    // 0 means no size confirmed yet, and the limit in use is then kept.
    if (confirmed != 0)
      max_packet_size_ = confirmed;
  }
}

// Runs when the receiver sees a new remote SSRC. Apart from passing it on, it settles a clash with
// our own once per sending period; the flag stops two peers from chasing each other through new
// numbers.
void RtpRtcpImpl::HandleNewRemoteSsrc(uint32_t remote_ssrc) {
  rtcp_sender_.SetRemoteSSRC(remote_ssrc);
  rtcp_receiver_.SetRemoteSSRC(remote_ssrc);
  if (remote_ssrc != rtp_sender_.SSRC() || collision_handled_)
    return;
  // The peer picked our SSRC: say goodbye under the old one and go on under a new one.
  collision_handled_ = true;
  rtp_sender_.ChangeSSRC();
  // Has to stand between ChangeSSRC and TakeOwnSsrc: rtcp_sender_ still holds the old SSRC here,
  // and after the next line the goodbye would name the new one.
  rtcp_sender_.SendRTCP(kRtcpBye);
  TakeOwnSsrc();
}

// Feeds a receiver report to the rate control and returns true when that yields a new estimate,
// which is the caller's cue to tell the manager.
bool RtpRtcpImpl::UpdateBandwidth(RtcpPacketInformation *information) {
  uint8_t fraction_lost = information->fraction_lost;
  const uint32_t send_rate = rtp_sender_.SendBitRate();
  const uint32_t retransmission_rate = rtp_sender_.RetransmitBitRate();
  if (send_rate != 0) {
    // A single loss among few packets says little about the path.
    const uint32_t diff = information->extended_highest_sequence - last_extended_highest_;
    // fraction_lost is in 256ths and 128 rounds the division. With 20 packets and a fraction of 26
    // the sum is 648, below 765, so the loss counts as none. With 100 packets and a fraction of 77
    // it is 7828, which gives 30 against 100 / 4 = 25, and the loss stands.
    const uint64_t weighted = uint64_t{diff} * fraction_lost + 128;
    if (weighted < 765 || weighted / 255 < diff / 4)
      fraction_lost = 0;
  }
  // Updated even when the rate control gives no new rate, so that the next difference covers one
  // report interval.
  last_extended_highest_ = information->extended_highest_sequence;
  uint32_t new_rate = 0;
  if (RateControl_OnReceiverReport(rate_control_.get(), information->extended_highest_sequence,
                                   send_rate + retransmission_rate, retransmission_rate, send_rate,
                                   information->rtt_ms, &fraction_lost, &new_rate) != 0)
    return false;
  // The rate control works in bits per second, the estimate in kilobits.
  estimate_kbps_ = new_rate / 1000;
  return true;
}

void RtpRtcpImpl::HandleNack(const RtcpPacketInformation &information) {
  uint16_t average_rtt = 0;
  rtcp_receiver_.GetRtt(nullptr, &average_rtt, nullptr, nullptr);
  // The reported count may exceed what nack_list holds, so it is cut to the array's size before
  // the list is read.
  const uint16_t count =
      std::min<uint16_t>(information.nack_count, RtcpPacketInformation::kMaxNackItems);
  const int32_t bytes = rtp_sender_.OnReceivedNack(count, information.nack_list, average_rtt);
  if (bytes > 0 && !audio_) {
    resent_bytes_ += static_cast<uint32_t>(bytes);
    manager_->OnRetransmitted(id_, bytes);
  }
}

// Audio channels hand the message to their registered listener, or drop it without one. Video
// channels use APP for the probe handshake and the size probes. Feedback messages are filtered out
// by HandleRtcp beforehand.
void RtpRtcpImpl::HandleApp(const RtcpPacketInformation &information) {
  const std::vector<uint8_t> &data = information.app_data;
  if (audio_) {
    if (audio_feedback_ == nullptr)
      return;
    // The channel reads the name with its first byte lowest.
    const uint32_t name = information.app_name;
    // Reverses the four bytes: 0x61626364 becomes 0x64636261.
    const uint32_t first_byte_lowest =
        (name >> 24) | ((name >> 8) & 0xFF00) | ((name << 8) & 0xFF0000) | (name << 24);
    audio_feedback_->OnAudioFeedback(information.app_subtype, first_byte_lowest,
                                     data.empty() ? nullptr : data.data(),
                                     static_cast<uint16_t>(std::min<size_t>(data.size(), 0xFFFF)));
    return;
  }
  if (information.app_subtype == kProbeSubtype && information.app_name == kProbeName &&
      data.size() >= 4) {
    const uint32_t word = LoadLittleEndian32(data.data());
    if (word == kProbeQuestion) {
      uint8_t answer[4];
      StoreLittleEndian32(answer, kProbeAnswer);
      rtcp_sender_.QueueApp(kProbeSubtype, kProbeName, answer, sizeof(answer));
    } else if (word == kProbeAnswer) {
      // Stops ProcessProbe from asking again.
      probe_answered_ = true;
    }
  } else if (information.app_subtype == kSizeProbeSubtype) {
    SizeProber_OnMessage(size_prober_.get(), data.data(), data.size());
  }
}

// Common path for RTCP from both entry points. It parses the packet into information and acts on
// each part found; false means the packet could not be parsed and nothing was acted on.
bool RtpRtcpImpl::HandleRtcp(const uint8_t *packet, size_t length, uint32_t arrival_ms,
                             RtcpPacketInformation *information) {
  if (rtcp_receiver_.IncomingRTCPPacket(packet, length, information, arrival_ms) != 0)
    return false;
  bool update = false;
  // A report block on an audio channel goes to the manager as it is. For video it counts when the
  // rate control made a new estimate, and in feedback mode the APP messages take its place.
  if (information->report_block)
    update = audio_ || (feedback_mode_ == kNormalMode && UpdateBandwidth(information));
  if (information->flags & kRtcpInfoSenderReportRequest)
    rtcp_sender_.SendRTCP(kRtcpReportRequested);
  if ((information->flags & kRtcpInfoNack) && information->nack_count > 0 &&
      feedback_mode_ == kNormalMode)
    HandleNack(*information);
  if (!audio_) {
    if (information->flags & (kRtcpInfoPli | kRtcpInfoFir))
      manager_->OnKeyFrameRequest(id_);
    if (information->flags & kRtcpInfoSli)
      manager_->OnSliceLoss(id_, information->sli_picture_id);
    if (information->flags & kRtcpInfoRpsi)
      manager_->OnReferencePictureAck(id_, information->rpsi_picture_id);
  }
  const bool app = (information->flags & kRtcpInfoApp) != 0;
  if (app && information->app_name != kFeedbackAppName)
    HandleApp(*information);
  if (app && information->app_name == kFeedbackAppName && !audio_ &&
      feedback_mode_ == kFeedbackMode) {
    HandleFeedback(*information, arrival_ms);
    // HandleFeedback has already called OnNetworkUpdate, so returning here avoids a second call
    // for the same packet.
    return true;
  }
  if (update)
    manager_->OnNetworkUpdate(arrival_ms);
  return true;
}

// Entry point for packets of either kind. It returns 0 for handled RTCP, with a null payload and
// zero length, and for accepted RTP with payload pointing at the media; anything refused gives -1.
// timing holds a value when sender_report_received is set.
int32_t RtpRtcpImpl::IncomingPacket(const uint8_t *packet, uint16_t length, uint32_t arrival_ms,
                                    bool *remote_changed, WebRtcRTPHeader *header,
                                    const uint8_t **payload, uint32_t *payload_length,
                                    NTPTimers *timing, bool *sender_report_received) {
  int32_t result = -1;
  talk_base::SendCall(owner_, this, kIncomingPacket, [&] {
    *remote_changed = false;
    *payload = nullptr;
    *payload_length = 0;
    *sender_report_received = false;
    if (packet == nullptr || length < kMinRtpPacket)
      return;
    bool valid_rtp = false;
    if (IsRtcpPacket(packet, length, &valid_rtp, header)) {
      RtcpPacketInformation information;
      // The two top bits of the first byte must be 10, which is version 2: 0x80 to 0xBF.
      if (packet[0] < 0x80 || packet[0] > 0xBF ||
          !HandleRtcp(packet, length, arrival_ms, &information))
        return;
      if ((information.flags & kRtcpInfoSenderReport) && rtcp_receiver_.GetSenderInfo(timing) == 0)
        *sender_report_received = true;
      result = 0;
      return;
    }
    if (!valid_rtp)
      return;
    uint16_t minimum_rtt = 0;
    uint16_t average_rtt = 0;
    rtcp_receiver_.GetRtt(nullptr, &average_rtt, &minimum_rtt, nullptr);
    // Set before ReceivePacket, which takes the same header and so sees the flag.
    header->resent = rtp_receiver_.CameByResend(*header, average_rtt, arrival_ms);
    bool ssrc_changed = false;
    bool payload_changed = false;
    size_t delivered = 0;
    if (rtp_receiver_.ReceivePacket(header, packet, length, minimum_rtt, arrival_ms, &ssrc_changed,
                                    &payload_changed, payload, &delivered) != 0)
      return;
    if (ssrc_changed)
      HandleNewRemoteSsrc(header->ssrc);
    if (!audio_ && feedback_mode_ == kFeedbackMode)
      LogReceived(*header, payload_changed || ssrc_changed, static_cast<uint32_t>(delivered),
                  arrival_ms);
    PathStatistics &statistics = Statistics();
    // Another payload type may count its timestamps from elsewhere, so the old timing would give
    // false delays.
    if (payload_changed)
      DelayTracker_Reset(&statistics.tracker, statistics.clock_hz);
    statistics.OnReceived(header->timestamp, arrival_ms, length + kIpUdpOverhead);
    *remote_changed = ssrc_changed;
    *payload_length = static_cast<uint32_t>(delivered);
    result = 0;
  });
  return result;
}

// Entry point for RTCP that comes by itself. The three flags tell which outputs hold something:
// timing and report are filled together from a sender report, while timing_invalid may be set with
// or without them.
int32_t RtpRtcpImpl::IncomingRtcpPacket(const uint8_t *packet, int length, uint32_t now_ms,
                                        RtcpTimingBlock *timing, bool *has_timing,
                                        bool *timing_invalid, RtcpReceiveReport *report,
                                        bool *has_report) {
  int32_t result = -1;
  talk_base::SendCall(owner_, this, kIncomingPacket, [&] {
    *has_timing = *timing_invalid = *has_report = false;
    // length is signed and the constant promotes to int, so a negative length is refused here,
    // before the cast to size_t below could make it huge.
    if (packet == nullptr || length < kMinRtpPacket || packet[0] < 0x80 || packet[0] > 0xBF)
      return;
    // Read before HandleRtcp, which may change it; the comparison afterwards shows whether the
    // sender was replaced.
    const uint32_t remote_before = rtcp_receiver_.RemoteSSRC();
    RtcpPacketInformation information;
    if (!HandleRtcp(packet, static_cast<size_t>(length), now_ms, &information))
      return;
    result = 0;
    // Timing kept from an earlier sender no longer holds once it said goodbye.
    if ((information.flags & kRtcpInfoBye) || rtcp_receiver_.RemoteSSRC() != remote_before)
      *timing_invalid = true;
    NTPTimers timers;
    if (!(information.flags & kRtcpInfoSenderReport) || rtcp_receiver_.GetSenderInfo(&timers) != 0)
      return;
    *timing = timers;
    *has_timing = true;
    report->ntp_seconds = timers.sender_seconds;
    report->ntp_fraction = timers.sender_fraction;
    report->rtp_timestamp = rtcp_receiver_.SenderReportRtpTimestamp();
    uint16_t rtt = 0;
    rtcp_receiver_.GetRtt(&rtt, nullptr, nullptr, nullptr);
    report->round_trip_ms = rtt;
    *has_report = true;
  });
  return result;
}

} // namespace webrtc
