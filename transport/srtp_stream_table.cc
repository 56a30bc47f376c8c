/*
 * Routes each packet by the SSRC in its header to a pair of RTP and RTCP contexts built from the
 * current master key. Outgoing packets enter a new SSRC into the table before protection, while
 * incoming ones are first tried on a temporary stream. A shared counter stamps entries on lookup
 * and insertion, and the lowest stamp marks the entry to evict.
 */
#include "transport/srtp_stream_table.h"

#include "base/byte_order.h"

namespace voip {

void SrtpStreamTable::SetKey(const SrtpMasterKey &master) {
  // Contexts hold replay and rollover state, so setting even the same key again starts every
  // stream afresh.
  streams_.clear();
  master_ = master;
  has_key_ = true;
}

void SrtpStreamTable::Clear() {
  streams_.clear();
  master_ = SrtpMasterKey();
  has_key_ = false;
}

namespace {

bool ReadSsrc(const uint8_t *packet, size_t length, size_t offset, uint32_t *ssrc) {
  // With the offsets used here, RTP needs at least 12 bytes and RTCP at least 8.
  if (length < offset + 4)
    return false;
  *ssrc = webrtc::LoadBigEndian32(packet + offset);
  return true;
}

} // namespace

SrtpStreamTable::Stream SrtpStreamTable::NewStream(uint32_t ssrc) const {
  // The stamp of 0 is a placeholder that Insert overwrites.
  return {std::make_unique<SrtpCryptoContext>(master_, ssrc),
          std::make_unique<SrtcpCryptoContext>(master_), 0};
}

// Expects an SSRC that is not in the table, which callers ensure with Lookup: emplace would keep
// an existing entry and discard the new stream.
SrtpStreamTable::Stream *SrtpStreamTable::Insert(uint32_t ssrc, Stream stream) {
  if (streams_.size() >= kMaxStreams) {
    auto oldest = streams_.begin();
    for (auto s = streams_.begin(); s != streams_.end(); ++s) {
      if (s->second.stamp < oldest->second.stamp)
        oldest = s;
    }
    streams_.erase(oldest);
  }
  // Map nodes do not move, so the pointer stays valid until this entry is erased.
  Stream *inserted = &streams_.emplace(ssrc, std::move(stream)).first->second;
  inserted->stamp = ++use_counter_;
  return inserted;
}

SrtpStreamTable::Stream *SrtpStreamTable::Lookup(uint32_t ssrc) {
  auto it = streams_.find(ssrc);
  if (it == streams_.end())
    return nullptr;
  it->second.stamp = ++use_counter_;
  return &it->second;
}

SrtpStreamTable::Stream *SrtpStreamTable::FindOrMake(const uint8_t *packet, size_t length,
                                                     size_t ssrc_offset) {
  uint32_t ssrc = 0;
  if (!has_key_ || !ReadSsrc(packet, length, ssrc_offset, &ssrc))
    return nullptr;
  Stream *stream = Lookup(ssrc);
  return stream ? stream : Insert(ssrc, NewStream(ssrc));
}

// An incoming SSRC gets its entry only once a packet of it authenticates, so forged packets
// cannot evict a live stream and reset its replay window.
template <typename Unprotect>
bool SrtpStreamTable::UnprotectWith(uint8_t *packet, size_t *length, size_t ssrc_offset,
                                    Unprotect unprotect) {
  uint32_t ssrc = 0;
  if (!has_key_ || !ReadSsrc(packet, *length, ssrc_offset, &ssrc))
    return false;
  if (Stream *stream = Lookup(ssrc))
    return unprotect(*stream, packet, length);
  Stream stream = NewStream(ssrc);
  if (!unprotect(stream, packet, length))
    return false;
  Insert(ssrc, std::move(stream));
  return true;
}

bool SrtpStreamTable::ProtectRtp(uint8_t *packet, size_t *length, size_t capacity) {
  Stream *stream = FindOrMake(packet, *length, 8);
  return stream && stream->rtp->Protect(packet, length, capacity);
}

bool SrtpStreamTable::ProtectRtcp(uint8_t *packet, size_t *length, size_t capacity) {
  Stream *stream = FindOrMake(packet, *length, 4);
  return stream && stream->rtcp->Protect(packet, length, capacity);
}

bool SrtpStreamTable::UnprotectRtp(uint8_t *packet, size_t *length) {
  return UnprotectWith(packet, length, 8, [](Stream &stream, uint8_t *p, size_t *l) {
    return stream.rtp->Unprotect(p, l);
  });
}

bool SrtpStreamTable::UnprotectRtcp(uint8_t *packet, size_t *length) {
  return UnprotectWith(packet, length, 4, [](Stream &stream, uint8_t *p, size_t *l) {
    return stream.rtcp->Unprotect(p, l);
  });
}

// Leaves the stamp alone, so looking at a context does not change the eviction order.
const SrtpCryptoContext *SrtpStreamTable::rtp_context(uint32_t ssrc) const {
  auto it = streams_.find(ssrc);
  return it == streams_.end() ? nullptr : it->second.rtp.get();
}

} // namespace voip
