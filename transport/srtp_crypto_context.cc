/*
 * Protects and unprotects RTP packets in place, using a 48-bit index made of a rollover counter
 * and the packet's 16-bit sequence number. Only the sequence number travels in the packet, so both
 * directions derive the counter from the highest index seen so far. The receiving side can correct
 * its guess by trying tags for nearby counters. NoteIndex runs last, once a packet has passed.
 */
#include "transport/srtp_crypto_context.h"

#include <cstring>

#include "base/byte_order.h"

namespace voip {

size_t RtpHeaderLength(const uint8_t *packet, size_t length) {
  if (length < 12 || (packet[0] >> 6) != 2)
    return 0;
  // For a first byte of 0x92 with a one-word extension: 12 + 2 * 4 = 20, then 4 + 4 * 1 more makes
  // 28.
  size_t header = 12 + 4 * static_cast<size_t>(packet[0] & 0x0F);
  if (packet[0] & 0x10) {
    // The extension's own length field has to lie inside the packet before it is read.
    if (header + 4 > length)
      return 0;
    header += 4 + 4 * size_t{webrtc::LoadBigEndian16(packet + header + 2)};
  }
  return header <= length ? header : 0;
}

SrtpCryptoContext::SrtpCryptoContext(const SrtpMasterKey &master, uint32_t ssrc)
    : ssrc_(ssrc), transform_(master, false) {}

bool SrtpCryptoContext::Protect(uint8_t *packet, size_t *length, size_t capacity) {
  const size_t header = RtpHeaderLength(packet, *length);
  if (!valid() || header == 0 || *length + tag_length() > capacity)
    return false;
  const uint16_t sequence = webrtc::LoadBigEndian16(packet + 2);
  // A re-sent packet keeps its sequence number, so it keeps the index it was first sent with:
  // the counter is the one nearest the highest packet sent, not the current one.
  const uint32_t roc = GuessRollover(sequence);
  // Counter 1 with sequence 2 gives index 65538.
  const uint64_t index = uint64_t{roc} << 16 | sequence;
  transform_.Crypt(ssrc_, index, packet + header, *length - header);
  if (tag_length() > 0)
    transform_.Tag(packet, *length, roc, packet + *length);
  *length += tag_length();
  NoteIndex(roc, sequence);
  return true;
}

// RFC 3711 appendix A: the rollover counter that puts `sequence` nearest the highest one seen.
uint32_t SrtpCryptoContext::GuessRollover(uint16_t sequence) const {
  if (!started_)
    return roc_;
  // With highest 1 and counter 1, sequence 65534 is from before the wrap and gets counter 0. At
  // counter 0 there is no earlier one, so it stays 0.
  if (highest_sequence_ < 0x8000)
    return (sequence > highest_sequence_ && sequence - highest_sequence_ > 0x8000 && roc_ > 0)
               ? roc_ - 1
               : roc_;
  // With highest 65535, sequence 0 lies more than half the range below, so it belongs to the next
  // counter.
  return (highest_sequence_ - 0x8000 > sequence) ? roc_ + 1 : roc_;
}

bool SrtpCryptoContext::TagMatches(const uint8_t *packet, size_t length, uint32_t roc,
                                   const uint8_t *tag) {
  uint8_t expected[SrtpTransform::kMaxTagLength];
  transform_.Tag(packet, length, roc, expected);
  uint8_t difference = 0;
  for (size_t i = 0; i < tag_length(); ++i)
    difference |= expected[i] ^ tag[i];
  return difference == 0;
}

bool SrtpCryptoContext::Unprotect(uint8_t *packet, size_t *length) {
  if (!valid() || *length < tag_length())
    return false;
  const size_t body = *length - tag_length();
  // Measured against the body without the tag, so that a header claiming to reach into the tag is
  // refused.
  const size_t header = RtpHeaderLength(packet, body);
  if (header == 0)
    return false;
  const uint16_t sequence = webrtc::LoadBigEndian16(packet + 2);
  const uint32_t guess = GuessRollover(sequence);
  uint32_t roc = guess;
  if (tag_length() > 0) {
    const uint8_t *tag = packet + body;
    // The guess is tried first, then one step below and above it, widening up to kRolloverSearch.
    // The lower side is skipped where it would go below zero.
    bool matched = TagMatches(packet, body, guess, tag);
    // The sender's counter may have drifted from the guess (lost runs of packets, a restart).
    for (uint32_t step = 1; !matched && step <= kRolloverSearch; ++step) {
      if (guess >= step && TagMatches(packet, body, guess - step, tag)) {
        roc = guess - step;
        matched = true;
      } else if (TagMatches(packet, body, guess + step, tag)) {
        roc = guess + step;
        matched = true;
      }
    }
    if (!matched)
      return false;
  }
  const uint64_t index = uint64_t{roc} << 16 | sequence;
  // The replay check needs the full index, so it waits until the counter is settled.
  if (!replay_.Check(index))
    return false;
  transform_.Crypt(ssrc_, index, packet + header, body - header);
  // The window and the counter move only at this point, so a packet with a wrong tag leaves both
  // as they were.
  replay_.Accept(index);
  NoteIndex(roc, sequence);
  *length = body;
  return true;
}

void SrtpCryptoContext::NoteIndex(uint32_t roc, uint16_t sequence) {
  // A late or re-sent packet has a lower index and must not pull the counter back, or later
  // guesses would start from the wrong place.
  if (!started_ || (uint64_t{roc} << 16 | sequence) >= (uint64_t{roc_} << 16 | highest_sequence_)) {
    roc_ = roc;
    highest_sequence_ = sequence;
    started_ = true;
  }
}

} // namespace voip
