/*
 * Protects and unprotects RTCP packets in place, with a trailer of flag, index and tag behind the
 * body. The sending side numbers packets from its own counter, while the receiving side takes the
 * index from the trailer and checks it against the replay window. Sending uses index_ and
 * receiving uses replay_.
 */
#include "transport/srtcp_crypto_context.h"

#include "base/byte_order.h"

namespace voip {
namespace {

constexpr size_t kRtcpHeaderLength = 8;
constexpr uint32_t kEncryptedFlag = 0x80000000;

} // namespace

SrtcpCryptoContext::SrtcpCryptoContext(const SrtpMasterKey &master) : transform_(master, true) {}

bool SrtcpCryptoContext::Protect(uint8_t *packet, size_t *length, size_t capacity) {
  const size_t tag_length = transform_.tag_length();
  if (!valid() || *length < kRtcpHeaderLength || *length + 4 + tag_length > capacity)
    return false;
  transform_.Crypt(webrtc::LoadBigEndian32(packet + 4), index_, packet + kRtcpHeaderLength,
                   *length - kRtcpHeaderLength);
  // The index stays within 31 bits, so it cannot reach the flag bit; index 0 gives the word
  // 0x80000000.
  const uint32_t word = kEncryptedFlag | index_;
  uint8_t *trailer = packet + *length;
  for (int i = 0; i < 4; ++i)
    trailer[i] = static_cast<uint8_t>(word >> (24 - 8 * i));
  // Runs after encryption because the tag covers the encrypted bytes, along with the index word.
  if (tag_length > 0)
    transform_.Tag(packet, *length, word, trailer + 4);
  *length += 4 + tag_length;
  index_ = (index_ + 1) & 0x7FFFFFFF;
  return true;
}

bool SrtcpCryptoContext::Unprotect(uint8_t *packet, size_t *length) {
  const size_t tag_length = transform_.tag_length();
  if (!valid() || *length < kRtcpHeaderLength + 4 + tag_length)
    return false;
  // A 38-byte packet with a 10-byte tag has its index word at offset 24.
  const size_t body = *length - 4 - tag_length;
  const uint32_t word = webrtc::LoadBigEndian32(packet + body);
  const uint32_t index = word & 0x7FFFFFFF;
  if (!replay_.Check(index))
    return false;
  if (tag_length > 0) {
    uint8_t expected[SrtpTransform::kMaxTagLength];
    transform_.Tag(packet, body, word, expected);
    uint8_t difference = 0;
    // Differences are gathered over the whole tag, so the time taken does not tell where the first
    // mismatch lies.
    for (size_t i = 0; i < tag_length; ++i)
      difference |= expected[i] ^ packet[body + 4 + i];
    if (difference != 0)
      return false;
  }
  if (word & kEncryptedFlag)
    transform_.Crypt(webrtc::LoadBigEndian32(packet + 4), index, packet + kRtcpHeaderLength,
                     body - kRtcpHeaderLength);
  // Recorded only after the tag check, so an altered packet does not use up the index of the
  // genuine one.
  replay_.Accept(index);
  *length = body;
  return true;
}

} // namespace voip
