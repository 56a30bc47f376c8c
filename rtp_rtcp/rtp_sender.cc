/*
 * Takes finished RTP packets, stamps them with the stream's SSRC and hands them to a transport,
 * counting as it goes. Payload types are registered first and then selected, which for audio also
 * settles the clock rate that event durations are computed with. A video packet is stored on its
 * way out, and a NACK is answered from that store without rebuilding the packet. An audio packet
 * may instead be overwritten by a queued telephone event.
 */
#include "rtp_rtcp/rtp_sender.h"

#include <cstring>

#include "rtp_rtcp/rtp_packet_store.h"
#include "rtp_rtcp/rtp_utility.h"

namespace webrtc {
namespace {

constexpr size_t kMaxPayloadNameLength = 32;
constexpr uint32_t kAudioClockRate = 8000;
constexpr uint32_t kVideoClockRate = 90000;
constexpr uint8_t kExtensionBit = 0x10;
constexpr uint8_t kMarkerBit = 0x80;
constexpr uint16_t kResendSpacingWithResultsMs = 20;
constexpr uint16_t kResendSpacingOverRttMs = 300;

// Bytes after the fixed header, CSRCs and extension, as far as the packet holds them.
uint32_t PayloadLength(const uint8_t *packet, size_t length) {
  // The low four bits of the first byte count the 4-byte CSRC entries. An extension adds a 4-byte
  // header plus as many 32-bit words as its length field says: with one word the header is 12 + 4
  // + 4 = 20, so a 180-byte packet counts 160.
  size_t header = kRtpFixedHeaderLength + 4u * (packet[0] & 0x0F);
  if ((packet[0] & kExtensionBit) && length >= header + 4)
    header += 4 + 4u * LoadBigEndian16(packet + header + 2);
  // An extension length that points past the packet's end gives 0 here; the bare unsigned
  // subtraction would wrap to a huge count.
  return length > header ? static_cast<uint32_t>(length - header) : 0;
}

} // namespace

// Exactly one of dtmf_ and store_ exists, and the sending methods test these pointers to tell
// audio from video.
RTPSender::RTPSender(int32_t id, bool audio, Clock *clock)
    : id_(id), audio_(audio), clock_(clock),
      dtmf_(audio ? std::make_unique<RTPSenderDtmf>() : nullptr),
      store_(audio ? nullptr : std::make_unique<RtpPacketStore>()),
      clock_rate_(audio ? kAudioClockRate : kVideoClockRate),
      ssrc_database_(SSRCDatabase::GetSSRCDatabase()), ssrc_(ssrc_database_->CreateSSRC()) {}

RTPSender::~RTPSender() {
  ssrc_database_->ReturnSSRC(ssrc_);
  SSRCDatabase::ReturnSSRCDatabase();
}

uint32_t RTPSender::NowMs() const {
  return static_cast<uint32_t>(clock_->CurrentNtpInMilliseconds());
}

int32_t RTPSender::RegisterPayload(const char *name, int8_t payload_type, uint32_t frequency) {
  if (name == nullptr)
    return -1;
  auto registered = payloads_.find(payload_type);
  // A known payload type is not overwritten: repeating its registration returns 0 and leaves the
  // entry alone, a different one returns -1. For video the frequency is not compared, since 90000
  // is stored whatever the caller passes.
  if (registered != payloads_.end()) {
    const Payload &payload = registered->second;
    if (!PayloadNameEquals(payload.entry.name, name))
      return -1;
    if (audio_)
      return payload.entry.audio && payload.frequency == frequency ? 0 : -1;
    return payload.entry.audio ? -1 : 0;
  }
  if (std::strlen(name) > kMaxPayloadNameLength)
    return -1;
  Payload payload;
  std::strcpy(payload.entry.name, name);
  if (audio_) {
    // Comfort noise and telephone events have writers of their own.
    if (PayloadNameStartsWith(name, "cn") || PayloadNameStartsWith(name, "telephone-event"))
      return -1;
    payload.entry.audio = true;
    payload.frequency = frequency;
  } else {
    if (PayloadNameStartsWith(name, "H264"))
      payload.entry.codec.video_kind = kRtpVideoKindH264;
    else if (PayloadNameStartsWith(name, "VP8"))
      payload.entry.codec.video_kind = kRtpVideoKindVp8;
    else
      return -1;
    payload.frequency = kVideoClockRate;
  }
  payload.entry.codec.frequency = static_cast<int32_t>(payload.frequency);
  payloads_[payload_type] = payload;
  return 0;
}

int32_t RTPSender::SetSendPayloadType(int8_t payload_type) {
  if (payload_type < 0)
    return -1;
  const uint8_t type = static_cast<uint8_t>(payload_type);
  // RED on audio is accepted without becoming the send type, so payload_type_ and the clock rate
  // stay as they were.
  if ((audio_ && type == kRedPayloadType) || type == payload_type_)
    return 0;
  auto registered = payloads_.find(payload_type);
  if (registered == payloads_.end())
    return -1;
  const Payload &payload = registered->second;
  // The RTP clock can differ from the registered frequency: G.722, registered with 16000, runs at
  // 8000.
  if (audio_ && payload.entry.audio)
    clock_rate_ = AudioRtpClockRate(payload.entry.name, payload.frequency);
  payload_type_ = type;
  return 0;
}

void RTPSender::SetSendingStatus(bool sending) {
  if (sending == sending_)
    return;
  if (!sending)
    ChangeSSRC();
  sending_ = sending;
}

void RTPSender::ChangeSSRC() {
  ssrc_database_->ReturnSSRC(ssrc_);
  ssrc_ = ssrc_database_->CreateSSRC();
}

int32_t RTPSender::SendTelephoneEvent(uint8_t key, uint16_t duration_ms, uint8_t level) {
  return dtmf_ ? dtmf_->AddEvent(key, duration_ms, level) : -1;
}

int32_t RTPSender::SendToNetwork(const uint8_t *packet, size_t length) {
  if (packet == nullptr || length < kRtpFixedHeaderLength || length > kMaxPacketLength)
    return -1;
  uint8_t buffer[kMaxPacketLength];
  std::memcpy(buffer, packet, length);
  // Stamped before storing, so a re-send can go out straight from the store with the SSRC the
  // packet was first sent under.
  StoreBigEndian32(buffer + 8, ssrc_);
  if (store_)
    store_->Store(buffer, length, ssrc_);
  if (dtmf_) {
    uint32_t start_timestamp = 0;
    bool marker = false;
    size_t event_length = length;
    if (dtmf_->NextPacket(LoadBigEndian32(buffer + 4), clock_rate_, &start_timestamp, &marker,
                          buffer, &event_length)) {
      if (event_length == 0)
        return 0; // audio from before the event's start: not sent
      length = event_length;
      // The event packet has no extension; a leftover bit would make the receiver read the event
      // as an extension header.
      buffer[0] &= static_cast<uint8_t>(~kExtensionBit);
      buffer[1] = static_cast<uint8_t>(kTelephoneEventPayloadType | (marker ? kMarkerBit : 0));
      StoreBigEndian32(buffer + 4, start_timestamp);
    }
  }
  StoreBigEndian32(buffer + 8, ssrc_);
  int result = -1;
  if (transport_)
    result = transport_->SendPacket(id_, buffer, static_cast<int>(length));
  send_rate_.Update(static_cast<uint32_t>(length));
  ++packets_sent_;
  payload_bytes_ += PayloadLength(buffer, length);
  return result < 0 ? -1 : 0;
}

int32_t RTPSender::OnReceivedNack(uint16_t count, const uint16_t *sequence_numbers, uint16_t rtt_ms,
                                  int32_t *results) {
  // Cleared ahead of the audio return, so the caller finds zeros, not leftovers, when -1 comes
  // back.
  if (results)
    std::memset(results, 0, sizeof(*results) * count);
  if (!store_)
    return -1;
  const uint32_t spacing_ms =
      results ? kResendSpacingWithResultsMs : uint32_t{rtt_ms} + kResendSpacingOverRttMs;
  const uint32_t now = NowMs();
  int32_t batch_bytes = 0;
  for (uint16_t i = 0; i < count; ++i) {
    int32_t result = -1;
    const int slot = store_->Find(sequence_numbers[i]);
    if (slot >= 0) {
      const uint32_t last = store_->LastResendMs(slot);
      const uint16_t length = store_->Length(slot);
      // A zero time stands for never re-sent. A number listed twice in one NACK goes out once: the
      // second time now - last is 0, below either spacing, and its result is 0.
      if (last != 0 && now - last < spacing_ms) {
        result = 0;
      } else if (length != 0 && length <= kMaxPacketLength) {
        uint8_t buffer[kMaxPacketLength];
        std::memcpy(buffer, store_->Packet(slot), length);
        store_->SetResendMs(slot, now);
        if (transport_) {
          transport_->SendPacket(id_, buffer, length);
          ++packets_resent_;
          batch_bytes += length;
          result = 1;
        }
      }
    }
    if (results)
      results[i] = result;
  }
  // Re-sent bytes, headers included, go to this meter alone: send_rate_ and payload_bytes_ do not
  // change.
  if (batch_bytes > 0)
    store_->ResendRate().Update(static_cast<uint32_t>(batch_bytes));
  return batch_bytes;
}

void RTPSender::Process(uint32_t now_ms) {
  send_rate_.Process(now_ms);
  if (store_)
    store_->ResendRate().Process(now_ms);
}

uint32_t RTPSender::RetransmitBitRate() const {
  return store_ ? store_->ResendRate().BitRate() : 0;
}

void RTPSender::ResetCounters() { packets_sent_ = packets_resent_ = payload_bytes_ = 0; }

} // namespace webrtc
