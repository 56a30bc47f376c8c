// The RTP and RTCP state kept for one remote party: RTP sender and receiver, RTCP sender and
// receiver, the send-rate control from receiver reports, the probe handshake and packet-size
// probing, bundled behind the module interface the voice and video channels drive. Owned by an
// RTP/RTCP manager and bound to its RTP thread: each operation called elsewhere runs there as a
// synchronous message.
#ifndef RTP_RTCP_RTP_RTCP_IMPL_H_
#define RTP_RTCP_RTP_RTCP_IMPL_H_

#include <cstdint>
#include <memory>

#include "base/media_clock.h"
#include "base/message_handler.h"
#include "base/thread.h"
#include "rtp_rtcp/rate_control.h"
#include "rtp_rtcp/receive_side_statistics.h"
#include "rtp_rtcp/rtcp_receiver.h"
#include "rtp_rtcp/rtcp_sender.h"
#include "rtp_rtcp/rtp_receiver.h"
#include "rtp_rtcp/rtp_rtcp.h"
#include "rtp_rtcp/rtp_sender.h"
#include "rtp_rtcp/size_prober.h"
#include "rtp_rtcp/transport_feedback.h"

namespace webrtc {

class RtpRtcpMgrImpl;

class RtpRtcpImpl : public RtpRtcp, public talk_base::MessageHandler {
public:
  // Message ids of the marshalled operations (both packet entries share the first).
  enum MessageId : uint32_t {
    kIncomingPacket = 1,
    kRegisterAudioFeedback = 2,
    kSetSendingStatus = 3,
    kRegisterTransport = 4,
    kSendFeedback = 5,
    kSendTelephoneEvent = 6,
    kSetMode = 7,
    kGetStatistics = 8,
    kGetVideoStatistics = 9,
  };

  static constexpr uint16_t kDefaultMaxPacketSize = 1400;
  static constexpr int32_t kNormalMode = -1;
  static constexpr int32_t kFeedbackMode = 1;
  // The first word of a probe-handshake APP packet: a question and its answer.
  static constexpr uint32_t kProbeQuestion = 1;
  static constexpr uint32_t kProbeAnswer = 0xABCD;

  // On the manager's thread, which becomes the owner. `manager` (not owned) hears of sending
  // changes and network reports.
  RtpRtcpImpl(int32_t id, bool audio, RtpRtcpMgrImpl *manager);
  ~RtpRtcpImpl() override;

  int32_t RegisterAudioChannelFeedback(RtpAudioChannelFeedback *feedback) override;
  int32_t IncomingPacket(const uint8_t *packet, uint16_t length, uint32_t arrival_ms,
                         bool *remote_changed, WebRtcRTPHeader *header, const uint8_t **payload,
                         uint32_t *payload_length, NTPTimers *timing,
                         bool *sender_report_received) override;
  int32_t RegisterTransport(Transport *transport) override;
  int32_t SetSendingStatus(bool sending) override;
  int32_t SendFeedback(const VideoStreamState *state, uint8_t payload_type,
                       uint32_t now_ms) override;
  int32_t SendTelephoneEvent(uint8_t event, uint16_t length_ms, uint8_t level) override;
  int32_t SetMode(uint32_t mask) override;
  void GetStatistics(BwEstimatorStatisticReport &report) override;
  void GetStatistics(BwEstimatorStatisticReport &report,
                     VideoRetransmitStatistics &retransmits) override;
  int32_t IncomingRtcpPacket(const uint8_t *packet, int length, uint32_t now_ms,
                             RtcpTimingBlock *timing, bool *has_timing, bool *timing_invalid,
                             RtcpReceiveReport *report, bool *has_report) override;

  void OnMessage(talk_base::Message *message) override;

  // For the manager, on the RTP thread.
  void SetSendParams(uint32_t start_kbps, uint32_t min_kbps, uint32_t max_kbps);
  bool Sending() const { return rtcp_sender_.Sending(); }
  uint16_t MaxPacketSize() const { return max_packet_size_; }
  int32_t SelectSendPayloadType(int8_t payload_type);
  int32_t SendPacket(const uint8_t *packet, size_t length);
  // 0 for audio, unlimited in normal mode.
  int32_t GetReleaseLimit(int32_t limit) const;
  // The current bandwidth estimate in kbit/s; 0 for audio.
  uint32_t GetEstimate(uint32_t now_ms) const;
  uint32_t RetransmissionRate() const;
  uint32_t SendRate() const { return rtp_sender_.SendBitRate(); }
  uint16_t LastRtt() const;
  // Whether new packets may go out; false for audio.
  bool GetCongestionState() const;
  int32_t FeedbackMode() const { return feedback_mode_; }
  // Restarts the feedback sender (the window too when `reset_window`).
  void ResetFeedback(bool reset_window);
  // The 10 ms timers, in this order.
  void Process(uint32_t now_ms);
  void ProcessProbe(uint32_t now_ms);
  void ProcessFeedback(uint32_t now_ms);
  uint8_t FractionLost() const { return rtcp_receiver_.FractionLost(); }
  int32_t DeliveredPacketSpacingMs() const { return rtcp_receiver_.DeliveredPacketSpacingMs(); }
  uint32_t LastReportArrivalMs() const { return rtcp_receiver_.LastReportArrivalMs(); }
  uint32_t ModeMask() const { return mode_mask_; }
  uint32_t SSRC() const { return rtp_sender_.SSRC(); }

private:
  // The path measurements of one media kind.
  struct PathStatistics {
    PathStatistics(int cells, int32_t clock_hz, float confidence);
    void OnReceived(uint32_t timestamp, uint32_t arrival_ms, size_t bytes);
    void Report(BwEstimatorStatisticReport &report);

    const int32_t clock_hz;
    const float confidence;
    DelayTracker tracker;
    std::unique_ptr<BottleneckBank, void (*)(BottleneckBank *)> bank;
    BwAccumulator accumulator;
    RateSampler sent;
    RateSampler received;
  };

  PathStatistics &Statistics() { return audio_ ? audio_statistics_ : video_statistics_; }
  // The RTCP step shared by both entries; false when the compound does not parse.
  bool HandleRtcp(const uint8_t *packet, size_t length, uint32_t arrival_ms,
                  RtcpPacketInformation *information);
  void HandleNack(const RtcpPacketInformation &information);
  void HandleApp(const RtcpPacketInformation &information);
  void HandleFeedback(const RtcpPacketInformation &information, uint32_t arrival_ms);
  void LogReceived(const WebRtcRTPHeader &header, bool restarted, uint32_t payload_length,
                   uint32_t arrival_ms);
  // The send-rate controller's verdict on a report block; false when it made none.
  bool UpdateBandwidth(RtcpPacketInformation *information);
  void HandleNewRemoteSsrc(uint32_t remote_ssrc);
  void TakeOwnSsrc();
  void RegisterPayloads();
  void SendNack(const VideoStreamState &state, uint32_t now_ms);
  void ReadRtt(BwEstimatorStatisticReport &report) const;

  talk_base::Thread *const owner_;
  Clock *const clock_;
  const int32_t id_;
  const bool audio_;
  RtpRtcpMgrImpl *const manager_;
  RTPSender rtp_sender_;
  RTPReceiver rtp_receiver_;
  RTCPSender rtcp_sender_;
  RTCPReceiver rtcp_receiver_;
  RtpAudioChannelFeedback *audio_feedback_ = nullptr;
  bool collision_handled_ = false;
  std::unique_ptr<RateControl, void (*)(RateControl *)> rate_control_;
  bool nack_sent_ = false;
  uint32_t last_nack_ms_ = 0;
  uint16_t last_nack_sequence_ = 0;
  uint32_t last_extended_highest_ = 0;
  uint32_t estimate_kbps_ = 0;
  int32_t feedback_mode_ = kNormalMode;
  uint32_t mode_mask_ = 0;
  bool probe_answered_ = false;
  bool probe_sent_ = false;
  uint32_t last_probe_ms_ = 0;
  std::unique_ptr<SizeProber, void (*)(SizeProber *)> size_prober_;
  uint16_t max_packet_size_ = kDefaultMaxPacketSize;
  uint32_t last_size_check_ms_ = 0;
  int32_t last_decoded_sequence_ = -1;
  std::unique_ptr<FeedbackSender> feedback_sender_;
  std::unique_ptr<FeedbackLog> feedback_log_;
  bool feedback_received_ = false;
  bool feedback_reset_ = false;
  uint32_t last_media_arrival_ms_ = 0;
  uint32_t last_key_frame_arrival_ms_ = 0;
  // The highest sequence number logged, to tell a gap from a late packet.
  bool logged_any_ = false;
  uint16_t highest_logged_ = 0;
  bool gap_seen_ = false;
  uint32_t last_gap_ms_ = 0;
  uint32_t last_feedback_ms_ = 0;
  PathStatistics audio_statistics_;
  PathStatistics video_statistics_;
  uint32_t nack_requested_ = 0;
  uint32_t nack_answered_ = 0;
  uint32_t resent_bytes_ = 0;
};

} // namespace webrtc

#endif // RTP_RTCP_RTP_RTCP_IMPL_H_
