/*
 * Turns an audio body into what the receiver delivers and keeps the audio state that spans
 * packets. StreamFormat and MakeAudioPayload serve registration, and the latter also records which
 * types carry events and comfort noise. ParseAudioPayload matches the header's payload type
 * against those records, so registration has to come first. The clock rate it leaves behind is the
 * one the receiver uses to time later packets.
 */
#include "rtp_rtcp/rtp_receiver_audio.h"

#include <cstring>

#include "base/byte_reader.h"
#include "rtp_rtcp/rtp_utility.h"

namespace webrtc {
namespace {

constexpr size_t kMaxAudioNameLength = 31;
constexpr size_t kEventLength = 4;
constexpr int kMaxEventsPerPacket = 10;
constexpr uint8_t kEventEndBit = 0x80;
constexpr uint8_t kRedMoreBlocksBit = 0x80;

} // namespace

bool RTPReceiverAudio::StreamFormat(const char *name, int32_t *frequency, uint8_t *channels) {
  *frequency = static_cast<int32_t>(AudioRtpClockRate(name, static_cast<uint32_t>(*frequency)));
  if (*channels > 1) {
    if (!PayloadNameStartsWith(name, "opus"))
      return false;
    *channels = 1;
  }
  return true;
}

std::unique_ptr<RtpPayload> RTPReceiverAudio::MakeAudioPayload(const char *name,
                                                               uint8_t payload_type,
                                                               int32_t frequency, uint8_t channels,
                                                               int32_t rate) {
  if (std::strlen(name) > kMaxAudioNameLength)
    return nullptr;
  if (PayloadNameStartsWith(name, "telephone-event")) {
    // One event type is known at a time; a later registration replaces it.
    telephone_event_type_ = payload_type;
  } else if (PayloadNameStartsWith(name, "cn")) {
    if (frequency == 8000)
      comfort_noise_8k_type_ = payload_type;
    else if (frequency == 16000)
      comfort_noise_16k_type_ = payload_type;
    else if (frequency == 32000)
      comfort_noise_32k_type_ = payload_type;
    else
      return nullptr;
  }
  auto payload = std::make_unique<RtpPayload>();
  // The copy has no bound of its own and relies on the length check at the top.
  std::strcpy(payload->name, name);
  payload->audio = true;
  payload->codec.frequency = frequency;
  payload->codec.channels = channels;
  payload->codec.rate = rate;
  return payload;
}

bool RTPReceiverAudio::IsTelephoneEventType(uint8_t payload_type) const {
  return telephone_event_type_ != kNoPayloadType && payload_type == telephone_event_type_;
}

bool RTPReceiverAudio::IsComfortNoiseType(uint8_t payload_type, int32_t *frequency) {
  // Unset comfort-noise slots hold 255 too, so this value would otherwise match one of them.
  if (payload_type == kNoPayloadType)
    return false;
  if (payload_type == comfort_noise_8k_type_)
    *frequency = 8000;
  else if (payload_type == comfort_noise_16k_type_)
    *frequency = 16000;
  else if (payload_type == comfort_noise_32k_type_)
    *frequency = 32000;
  else
    return false;
  last_comfort_noise_type_ = payload_type;
  return true;
}

void RTPReceiverAudio::Reset() { *this = RTPReceiverAudio(); }

int32_t RTPReceiverAudio::ParseAudioPayload(WebRtcRTPHeader *header, const uint8_t *payload,
                                            size_t length, const RtpCodecInfo &codec, bool red,
                                            const uint8_t **out, size_t *out_length) {
  header->codec_header.comfort_noise = false;
  *out = nullptr;
  *out_length = 0;
  if (length == 0)
    return 0;

  if (IsTelephoneEventType(header->payload_type)) {
    // RFC 4733: event code, E bit with volume, 16-bit duration per event.
    if (length % kEventLength != 0)
      return -1;
    ByteReader reader(payload, length);
    // Reads at most 10 events: an eleventh in a 44-byte packet is ignored and the packet still
    // succeeds.
    for (int i = 0; i < kMaxEventsPerPacket && reader.Remaining() >= kEventLength; ++i) {
      uint8_t event = 0;
      uint8_t end_and_volume = 0;
      reader.ReadUInt8(&event);
      reader.ReadUInt8(&end_and_volume);
      reader.Skip(2);
      // The set absorbs repeated packets: event 5 with a second byte of 0x0A stays in progress
      // however often it comes, and 0x8A ends it, even if no start was seen.
      const bool ended = (end_and_volume & kEventEndBit) != 0;
      if (ended)
        events_in_progress_.erase(event);
      else
        events_in_progress_.insert(event);
    }
    return 0;
  }

  int32_t comfort_noise_frequency = 0;
  if (IsComfortNoiseType(header->payload_type, &comfort_noise_frequency))
    header->codec_header.comfort_noise = true;
  // Event packets have returned above and leave the rate alone. ReceivePacket updates its
  // statistics before parsing, so a new rate applies from the next packet on.
  current_frequency_ = codec.frequency;
  if (codec.channels > 1)
    return -1;
  header->codec_header.channels = codec.channels;

  // With the top bit clear, the byte is the payload type itself: 0x6F at the head of 100 bytes
  // gives type 111 and 99 bytes to deliver. With the bit set, the body goes out whole and the
  // header keeps its type.
  if (red && (payload[0] & kRedMoreBlocksBit) == 0) {
    // A single-block RED packet: the block is the whole primary payload.
    header->payload_type = payload[0];
    ++payload;
    --length;
  }
  *out = payload;
  *out_length = length;
  return 0;
}

} // namespace webrtc
