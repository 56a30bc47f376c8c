// The received-packet store of the audio jitter buffer: one fixed ring of 32-bit words holding
// length-prefixed records, a 512-bit map of sequence numbers still missing, and the stream (SSRC)
// it currently follows. Insertion moves only the write index; peeking and releasing (the playout
// side) move only the read index. Not locked: the decoding module serialises its callers.
#ifndef AUDIO_CODING_NETEQ_PACKET_STORE_H_
#define AUDIO_CODING_NETEQ_PACKET_STORE_H_

#include <cstdint>
#include <memory>

namespace webrtc::neteq {

// The header written in front of every stored payload; the payload bytes follow it directly.
#pragma pack(push, 2)
struct StoredPacket {
  uint32_t arrival_ms;
  uint32_t timestamp;
  int32_t sequence_number;
  uint32_t ssrc;
  int32_t payload_type;
  int32_t clock_rate_hz;
  int16_t payload_length;

  const uint8_t *payload() const { return reinterpret_cast<const uint8_t *>(this) + sizeof(*this); }
};
#pragma pack(pop)
static_assert(sizeof(StoredPacket) == 26, "the record layout counts a 26-byte header");

// What one walk over the stored records found.
struct OldestPacket {
  StoredPacket *packet = nullptr; // null when no packet of the current stream is stored
  uint32_t timestamp_span = 0;    // newest minus oldest timestamp of the current stream
};

class PacketStore {
public:
  static constexpr int kMissingMapBits = 512;
  static constexpr int kHeaderBytes = static_cast<int>(sizeof(StoredPacket));
  // The largest payload the 16-bit length field of a record can carry.
  static constexpr int kMaxPayloadBytes = 32767;

  explicit PacketStore(int store_bytes);

  // Files one packet; true when it was stored. Packets outside the sequence window, duplicates,
  // packets of an unknown stream and packets without room are dropped and counted.
  bool Insert(const uint8_t *data, int length, uint32_t ssrc, int payload_type, int sequence_number,
              uint32_t arrival_ms, uint32_t timestamp, int clock_rate_hz);

  // The oldest live packet of the current stream (sequence order). Duplicates of it and old
  // packets of other streams lying in the older half of a well-filled ring are consumed on the way.
  OldestPacket PeekOldest();

  // Gives a packet handed out by PeekOldest back; it stays valid until this call.
  void Release(const StoredPacket *packet);

  int capacity_words() const { return capacity_; }
  int used_words() const;
  int free_words() const { return capacity_ - used_words(); }
  uint32_t current_ssrc() const { return current_ssrc_; }
  int duplicates() const { return duplicates_; }
  int out_of_window() const { return out_of_window_; }
  int dropped_for_room() const { return dropped_for_room_; }

  // Words a record of `payload_length` bytes occupies, its length word included.
  static int RecordWords(int payload_length);

private:
  // Where a stream decision leaves a packet.
  enum class Admission { kStore, kStoreAsNewStream, kDrop };

  Admission Admit(uint32_t ssrc, int sequence_number, uint32_t arrival_ms);
  Admission AdmitCurrentStream(int sequence_number, uint32_t arrival_ms);
  bool Write(const uint8_t *data, int length, uint32_t ssrc, int payload_type, int sequence_number,
             uint32_t arrival_ms, uint32_t timestamp, int clock_rate_hz);

  bool IsMissing(int sequence_number) const;
  void SetMissing(int sequence_number, bool missing);
  void ClearMissingMap();

  int Position(int index) const { return index < capacity_ ? index : index - capacity_; }
  int Advance(int index, int words) const;
  // Words from `index` up to the write index.
  int WordsToWrite(int index) const;
  // Words the record starting at `index` occupies (live, consumed or skipped tail).
  int WordsAt(int index) const;
  void MarkConsumed(int position);
  void SkipConsumedHead();

  uint32_t missing_[kMissingMapBits / 32] = {};
  int32_t newest_sequence_ = 0;
  uint32_t current_ssrc_ = 0;
  uint32_t candidate_ssrc_ = 0;
  int32_t candidate_count_ = 0;
  uint32_t last_stored_arrival_ms_ = 0;
  int32_t duplicates_ = 0;
  int32_t out_of_window_ = 0;
  int32_t dropped_for_room_ = 0;
  // Both run over 0 .. 2 * capacity - 1, so that a full ring and an empty one differ.
  int32_t read_index_ = 0;
  int32_t write_index_ = 0;
  const int32_t capacity_;
  const std::unique_ptr<uint32_t[]> ring_;
};

// Sequence-number difference wrapped into -32768 .. 32767.
int SequenceDifference(int a, int b);

} // namespace webrtc::neteq

#endif // AUDIO_CODING_NETEQ_PACKET_STORE_H_
