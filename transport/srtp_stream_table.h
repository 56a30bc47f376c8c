// The SRTP and SRTCP contexts of one direction of a session, by SSRC, made from the direction's
// master key when an SSRC is first seen; at most 20 SSRCs, the least recently used evicted.
// Used on the network thread of its transport.
#ifndef TRANSPORT_SRTP_STREAM_TABLE_H_
#define TRANSPORT_SRTP_STREAM_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "transport/srtcp_crypto_context.h"
#include "transport/srtp_crypto_context.h"

namespace voip {

class SrtpStreamTable {
public:
  static constexpr size_t kMaxStreams = 20;

  // Replaces the master key; contexts of the old key are dropped.
  void SetKey(const SrtpMasterKey &master);
  // Drops the key and every context; packets then fail.
  void Clear();
  bool has_key() const { return has_key_; }
  size_t size() const { return streams_.size(); }

  // SSRC from bytes 8 to 11 (RTP) or 4 to 7 (RTCP). False when there is no key, the packet is
  // too short or the context refuses it.
  bool ProtectRtp(uint8_t *packet, size_t *length, size_t capacity);
  bool ProtectRtcp(uint8_t *packet, size_t *length, size_t capacity);
  bool UnprotectRtp(uint8_t *packet, size_t *length);
  bool UnprotectRtcp(uint8_t *packet, size_t *length);

  // The stream's RTP context, or null when the SSRC has none now; for checks.
  const SrtpCryptoContext *rtp_context(uint32_t ssrc) const;

private:
  struct Stream {
    std::unique_ptr<SrtpCryptoContext> rtp;
    std::unique_ptr<SrtcpCryptoContext> rtcp;
    uint64_t stamp;
  };

  Stream NewStream(uint32_t ssrc) const;
  // Evicts the least recently used stream when the table is full.
  Stream *Insert(uint32_t ssrc, Stream stream);
  Stream *Lookup(uint32_t ssrc);
  // Null without a key or for a packet too short to carry the SSRC.
  Stream *FindOrMake(const uint8_t *packet, size_t length, size_t ssrc_offset);
  template <typename Unprotect>
  bool UnprotectWith(uint8_t *packet, size_t *length, size_t ssrc_offset, Unprotect unprotect);

  bool has_key_ = false;
  SrtpMasterKey master_;
  std::map<uint32_t, Stream> streams_;
  uint64_t use_counter_ = 0;
};

} // namespace voip

#endif // TRANSPORT_SRTP_STREAM_TABLE_H_
