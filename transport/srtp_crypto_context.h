// SRTP protection of one RTP stream (one SSRC, one direction): the rollover counter, index
// guessing with a search of +/- 5 rollovers when the tag does not match, and replay checks. A
// sending context guesses each packet's index as a receiver does, so that a re-sent packet keeps
// its own. Used on the network thread of its transport.
#ifndef TRANSPORT_SRTP_CRYPTO_CONTEXT_H_
#define TRANSPORT_SRTP_CRYPTO_CONTEXT_H_

#include <cstddef>
#include <cstdint>

#include "transport/srtp_replay_window.h"
#include "transport/srtp_transform.h"

namespace voip {

class SrtpCryptoContext {
public:
  static constexpr uint32_t kRolloverSearch = 5;

  SrtpCryptoContext(const SrtpMasterKey &master, uint32_t ssrc);

  bool valid() const { return transform_.valid(); }
  // The counter of the highest packet protected or accepted.
  uint32_t rollover_counter() const { return roc_; }
  size_t tag_length() const { return transform_.tag_length(); }

  // Encrypts the payload in place and appends the tag; `*length` grows by the tag length. False,
  // with the packet unchanged, for a malformed header or too small a capacity.
  bool Protect(uint8_t *packet, size_t *length, size_t capacity);
  // Checks and strips the tag and decrypts in place; `*length` shrinks. False for a malformed,
  // unauthentic or replayed packet, which is then not to be used.
  bool Unprotect(uint8_t *packet, size_t *length);

private:
  uint32_t GuessRollover(uint16_t sequence) const;
  bool TagMatches(const uint8_t *packet, size_t length, uint32_t roc, const uint8_t *tag);
  // Keeps the packet's index when it is the highest so far.
  void NoteIndex(uint32_t roc, uint16_t sequence);

  const uint32_t ssrc_;
  SrtpTransform transform_;
  uint32_t roc_ = 0;
  uint16_t highest_sequence_ = 0;
  bool started_ = false; // a packet went through
  SrtpReplayWindow replay_;
};

// Length of an RTP header with its CSRCs and extension, or 0 when `packet` is not RTP version 2
// or too short to hold it.
size_t RtpHeaderLength(const uint8_t *packet, size_t length);

} // namespace voip

#endif // TRANSPORT_SRTP_CRYPTO_CONTEXT_H_
