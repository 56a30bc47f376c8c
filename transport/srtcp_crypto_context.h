// SRTCP protection of one RTCP stream (one sender SSRC, one direction): the 31-bit SRTCP index,
// the E flag and replay checks. Used on the network thread of its transport.
#ifndef TRANSPORT_SRTCP_CRYPTO_CONTEXT_H_
#define TRANSPORT_SRTCP_CRYPTO_CONTEXT_H_

#include <cstddef>
#include <cstdint>

#include "transport/srtp_replay_window.h"
#include "transport/srtp_transform.h"

namespace voip {

class SrtcpCryptoContext {
public:
  explicit SrtcpCryptoContext(const SrtpMasterKey &master);

  bool valid() const { return transform_.valid(); }
  uint32_t next_index() const { return index_; }

  // Encrypts from byte 8 on, appends the E flag with the index and the tag; `*length` grows by
  // 4 + tag length. False, with the packet unchanged, when it is too short or the capacity too
  // small.
  bool Protect(uint8_t *packet, size_t *length, size_t capacity);
  // False for a short, unauthentic or replayed packet, which is then not to be used.
  bool Unprotect(uint8_t *packet, size_t *length);

private:
  SrtpTransform transform_;
  uint32_t index_ = 0;
  SrtpReplayWindow replay_;
};

} // namespace voip

#endif // TRANSPORT_SRTCP_CRYPTO_CONTEXT_H_
