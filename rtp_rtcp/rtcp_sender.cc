#include "rtp_rtcp/rtcp_sender.h"

#include <cstring>

#include "base/tick_time.h"
#include "rtp_rtcp/rtp_receiver.h"
#include "rtp_rtcp/rtp_sender.h"
#include "rtp_rtcp/rtp_utility.h"

namespace webrtc {
namespace {

constexpr size_t kBufferLength = 1500;
constexpr uint8_t kSenderReport = 200;
constexpr uint8_t kReceiverReport = 201;
constexpr uint8_t kBye = 203;
constexpr uint8_t kApp = 204;
constexpr uint8_t kTransportFeedback = 205;
constexpr uint8_t kPayloadFeedback = 206;
constexpr uint32_t kAudioReportIntervalMs = 1200;
constexpr uint32_t kVideoReportIntervalMs = 1000;
constexpr uint32_t kFirstAudioReportMs = 600;
constexpr uint32_t kFirstVideoReportMs = 500;
constexpr uint32_t kNewSsrcReportMs = 100;
constexpr size_t kMaxNackEntries = 253;
constexpr size_t kMaxPendingAppData = 512;
constexpr size_t kMaxCompoundWithApp = 1400;
// The media source field of our FIR, which our peers have always sent and read.
constexpr uint32_t kFirMediaSource = 9;
constexpr uint8_t kAppPadding = 0x01;

uint32_t NowMs() { return static_cast<uint32_t>(TickTime::MillisecondTimestamp()); }

size_t Padded(size_t length) { return (length + 3) & ~size_t{3}; }

} // namespace

// Appends big-endian fields to the compound; a packet that does not fit is not begun.
class RTCPSender::Writer {
public:
  bool Fits(size_t bytes) const { return length_ + bytes <= kBufferLength; }
  // Packet header: version 2 with `count`, type, and the length in words minus one.
  void Header(uint8_t count, uint8_t type, size_t bytes) {
    U8(static_cast<uint8_t>(0x80 | count));
    U8(type);
    U16(static_cast<uint16_t>(bytes / 4 - 1));
  }
  void U8(uint8_t value) { buffer_[length_++] = value; }
  void U16(uint16_t value) {
    StoreBigEndian16(buffer_ + length_, value);
    length_ += 2;
  }
  void U24(uint32_t value) {
    StoreBigEndian24(buffer_ + length_, value);
    length_ += 3;
  }
  void U32(uint32_t value) {
    StoreBigEndian32(buffer_ + length_, value);
    length_ += 4;
  }
  void Bytes(const uint8_t *data, size_t length) {
    if (length)
      std::memcpy(buffer_ + length_, data, length);
    length_ += length;
  }
  uint8_t *At(size_t position) { return buffer_ + position; }
  size_t Length() const { return length_; }
  const uint8_t *Data() const { return buffer_; }

private:
  uint8_t buffer_[kBufferLength];
  size_t length_ = 0;
};

RTCPSender::RTCPSender(int32_t id, bool audio, Clock *clock, RTPSender *rtp_sender,
                       RTPReceiver *rtp_receiver)
    : id_(id), audio_(audio), clock_(clock), rtp_sender_(rtp_sender), rtp_receiver_(rtp_receiver),
      next_report_ms_(NowMs() + (audio ? kFirstAudioReportMs : kFirstVideoReportMs)) {}

void RTCPSender::SetSSRC(uint32_t ssrc) {
  if (ssrc_ != 0)
    next_report_ms_ = NowMs() + kNewSsrcReportMs;
  ssrc_ = ssrc;
}

bool RTCPSender::TimeToSendReport(uint32_t now_ms) const {
  if (app_pending_ || next_report_ms_ < now_ms)
    return true;
  return now_ms < 0xFFFF && next_report_ms_ > 0xFFFF0000u; // the millisecond clock wrapped
}

uint32_t RTCPSender::SendTimeOfReport(uint32_t lsr) const {
  if (lsr == 0)
    return 0;
  for (int i = 0; i < kHistory; ++i) {
    if (report_ntp_[i] == lsr)
      return report_ms_[i];
  }
  return 0;
}

int32_t RTCPSender::QueueApp(uint8_t subtype, uint32_t name, const uint8_t *data, uint16_t length) {
  if (length > kMaxAppData || (app_pending_ && app_data_.size() > kMaxPendingAppData))
    return -2;
  app_pending_ = true;
  app_subtype_ = subtype;
  app_name_ = name;
  app_data_.assign(data, data + (data ? length : 0));
  return 0;
}

int32_t RTCPSender::SendApp(uint8_t subtype, uint32_t name, const uint8_t *data, uint16_t length) {
  if (Padded(length) >= kMaxAppData || transport_ == nullptr)
    return -1;
  Writer writer;
  if (!WriteApp(writer, subtype, name, data, data ? length : 0))
    return -1;
  return Send(writer.Data(), writer.Length());
}

bool RTCPSender::WriteReport(Writer &writer, uint32_t ntp_seconds, uint32_t ntp_fraction) {
  ReceiveReportFigures figures;
  const bool block = rtp_receiver_ && rtp_receiver_->ReportFigures(&figures) == 0;
  const size_t block_length = block ? 24 : 0;
  if (sending_) {
    writer.Header(block ? 1 : 0, kSenderReport, 28 + block_length);
    writer.U32(ssrc_);
    writer.U32(ntp_seconds);
    writer.U32(ntp_fraction);
    const uint32_t rate = audio_ && rtp_sender_ ? rtp_sender_->RtpClockRate() : 90000;
    writer.U32(NtpToRtp(ntp_seconds, ntp_fraction, rate));
    writer.U32(rtp_sender_ ? rtp_sender_->PacketCount() : 0);
    writer.U32(rtp_sender_ ? rtp_sender_->PayloadByteCount() : 0);
    for (int i = kHistory - 1; i > 0; --i) {
      report_ntp_[i] = report_ntp_[i - 1];
      report_ms_[i] = report_ms_[i - 1];
    }
    report_ntp_[0] = NtpCompact(ntp_seconds, ntp_fraction);
    report_ms_[0] = NtpToMs(ntp_seconds, ntp_fraction);
  } else {
    writer.Header(block ? 1 : 0, kReceiverReport, 8 + block_length);
    writer.U32(ssrc_);
  }
  if (block) {
    const NTPTimers &last = received_report_;
    const uint32_t lsr = NtpCompact(last.sender_seconds, last.sender_fraction);
    const bool arrival_known = last.arrival_seconds != 0 || last.arrival_fraction != 0;
    const uint32_t dlsr = arrival_known
                              ? NtpCompact(ntp_seconds, ntp_fraction) -
                                    NtpCompact(last.arrival_seconds, last.arrival_fraction)
                              : 0;
    writer.U32(remote_ssrc_);
    writer.U8(figures.fraction_lost);
    writer.U24(static_cast<uint32_t>(figures.cumulative_lost) & 0xFFFFFF);
    writer.U32(figures.extended_highest_sequence);
    writer.U32(figures.jitter);
    writer.U32(lsr);
    writer.U32(dlsr);
  }
  return true;
}

bool RTCPSender::WriteFir(Writer &writer, uint16_t rtt_ms, uint32_t now_ms) {
  const uint32_t since_last = now_ms - last_fir_ms_;
  if (since_last < uint32_t{rtt_ms} + 3)
    return true; // too soon: left out, the rest goes on
  if (!writer.Fits(20))
    return false;
  last_fir_ms_ = now_ms;
  if (since_last >= 2u * rtt_ms + 17)
    ++fir_sequence_;
  writer.Header(4, kPayloadFeedback, 20);
  writer.U32(ssrc_);
  writer.U32(kFirMediaSource);
  writer.U32(remote_ssrc_);
  writer.U8(fir_sequence_);
  writer.U24(0);
  return true;
}

bool RTCPSender::WriteRpsi(Writer &writer, uint64_t picture_id, uint8_t payload_type) {
  if (!writer.Fits(24))
    return false;
  size_t groups = 1;
  while (groups < 10 && (picture_id >> (7 * groups)) != 0)
    ++groups;
  const size_t pad = (4 - (groups + 2) % 4) % 4;
  writer.Header(3, kPayloadFeedback, 12 + 2 + groups + pad);
  writer.U32(ssrc_);
  writer.U32(remote_ssrc_);
  writer.U8(static_cast<uint8_t>(8 * pad));
  writer.U8(payload_type & 0x7F);
  for (size_t group = groups; group-- > 0;) {
    const uint8_t bits = static_cast<uint8_t>((picture_id >> (7 * group)) & 0x7F);
    writer.U8(group > 0 ? static_cast<uint8_t>(bits | 0x80) : bits);
  }
  for (size_t i = 0; i < pad; ++i)
    writer.U8(0);
  return true;
}

bool RTCPSender::WriteNack(Writer &writer, uint16_t count, const uint16_t *list) {
  if (!writer.Fits(12 + 4) || count == 0 || list == nullptr)
    return false;
  const size_t start = writer.Length();
  writer.Header(1, kTransportFeedback, 12);
  writer.U32(ssrc_);
  writer.U32(remote_ssrc_);
  size_t entries = 0;
  for (uint16_t i = 0; i < count && entries < kMaxNackEntries && writer.Fits(4);) {
    const uint16_t pid = list[i++];
    uint16_t blp = 0;
    while (i < count) {
      const uint16_t distance = static_cast<uint16_t>(list[i] - pid);
      if (distance < 1 || distance > 16)
        break;
      blp = static_cast<uint16_t>(blp | (1u << (distance - 1)));
      ++i;
    }
    writer.U16(pid);
    writer.U16(blp);
    ++entries;
  }
  StoreBigEndian16(writer.At(start + 2), static_cast<uint16_t>(entries + 2));
  return true;
}

bool RTCPSender::WriteApp(Writer &writer, uint8_t subtype, uint32_t name, const uint8_t *data,
                          size_t length) {
  const size_t padded = Padded(length);
  if (writer.Length() + padded + 12 >= kMaxCompoundWithApp)
    return false;
  writer.Header(subtype & 0x1F, kApp, 12 + padded);
  writer.U32(ssrc_);
  writer.U32(name);
  writer.Bytes(data, length);
  for (size_t i = length; i < padded; ++i)
    writer.U8(kAppPadding);
  return true;
}

int32_t RTCPSender::SendRTCP(uint32_t flags, uint16_t nack_count, const uint16_t *nack_list,
                             uint16_t rtt_ms, int64_t picture_id, uint8_t payload_type) {
  const uint64_t ntp = clock_->CurrentNtp();
  const uint32_t ntp_seconds = static_cast<uint32_t>(ntp >> 32);
  const uint32_t ntp_fraction = static_cast<uint32_t>(ntp);
  const uint32_t now_ms = NowMs();

  if (audio_) {
    next_report_ms_ = now_ms + kAudioReportIntervalMs;
  } else {
    const uint32_t rate_kbps =
        rtp_sender_ ? (rtp_sender_->SendBitRate() + rtp_sender_->RetransmitBitRate()) / 1000 : 0;
    next_report_ms_ = now_ms + (rate_kbps ? 360000 / rate_kbps : kVideoReportIntervalMs);
  }
  if (app_pending_) {
    flags |= kRtcpApp;
    app_pending_ = false;
  }

  Writer writer;
  WriteReport(writer, ntp_seconds, ntp_fraction);
  if ((flags & kRtcpRpsi) && picture_id < 0)
    return -1;
  // In this order; a packet that does not fit ends the compound.
  bool room = true;
  if (room && (flags & kRtcpRpsi))
    room = WriteRpsi(writer, static_cast<uint64_t>(picture_id), payload_type);
  if (room && (flags & kRtcpPli)) {
    room = writer.Fits(12);
    if (room) {
      writer.Header(1, kPayloadFeedback, 12);
      writer.U32(ssrc_);
      writer.U32(remote_ssrc_);
    }
  }
  if (room && (flags & kRtcpFir))
    room = WriteFir(writer, rtt_ms, now_ms);
  if (room && (flags & kRtcpSli)) {
    room = writer.Fits(16);
    if (room) {
      writer.Header(2, kPayloadFeedback, 16);
      writer.U32(ssrc_);
      writer.U32(remote_ssrc_);
      writer.U8(0x00);
      writer.U8(0x07);
      writer.U8(0xFF);
      writer.U8(static_cast<uint8_t>(0xC0 + (static_cast<uint64_t>(picture_id) & 0x3F)));
    }
  }
  if (room && (flags & kRtcpBye)) {
    room = writer.Fits(8);
    if (room) {
      writer.Header(1, kBye, 8);
      writer.U32(ssrc_);
    }
  }
  if (room && (flags & kRtcpApp)) {
    if (!WriteApp(writer, app_subtype_, app_name_, app_data_.data(), app_data_.size())) {
      app_data_.clear();
      return -1;
    }
  }
  if (room && (flags & kRtcpNack))
    WriteNack(writer, nack_count, nack_list);

  if (writer.Length() <= 8)
    return -1;
  return Send(writer.Data(), writer.Length());
}

int32_t RTCPSender::Send(const uint8_t *data, size_t length) {
  if (transport_ == nullptr)
    return -1;
  return transport_->SendRTCPPacket(id_, data, static_cast<int>(length)) < 0 ? -1 : 0;
}

} // namespace webrtc
