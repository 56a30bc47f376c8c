/*
 * Stores packets of varying length in a ring of 32-bit words and finds the oldest one of the
 * current stream. Insert first lets Admit judge the SSRC and sequence number, then Write appends a
 * record behind a length word. A positive length word means a live record, a negative one the
 * number of words to skip. PeekOldest and Release mark records as consumed in any order, but space
 * returns only when the read index passes them.
 */
#include "audio/coding/neteq/packet_store.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <iterator>

namespace webrtc::neteq {
namespace {

constexpr int kWindow = PacketStore::kMissingMapBits;
// A far jump of the sequence number re-synchronises the store only after this much silence.
constexpr int32_t kResyncSilenceMs = 1000;
// A foreign stream's count of candidate packets lapses after this much silence.
constexpr int32_t kCandidateLapseMs = 99;
// Packets of the new stream needed, beyond this count, before the store follows it.
constexpr int kCandidatePacketsBeforeSwitch = 3;

int32_t ElapsedMs(uint32_t now, uint32_t then) { return static_cast<int32_t>(now - then); }

} // namespace

int SequenceDifference(int a, int b) { return static_cast<int16_t>(static_cast<uint16_t>(a - b)); }

PacketStore::PacketStore(int store_bytes)
    : capacity_(std::max(store_bytes / 4, 1)), ring_(new uint32_t[capacity_]()) {}

int PacketStore::RecordWords(int payload_length) {
  return (kHeaderBytes + payload_length + 3) / 4 + 1;
}

// Both indices run to twice the capacity, so equal means empty and one capacity apart means full.
// With 100 words, a write index of 10 and a read index of 190 give 20 words in use.
int PacketStore::used_words() const {
  int used = write_index_ - read_index_;
  return used < 0 ? used + 2 * capacity_ : used;
}

int PacketStore::Advance(int index, int words) const {
  index += words;
  return index >= 2 * capacity_ ? index - 2 * capacity_ : index;
}

int PacketStore::WordsToWrite(int index) const {
  int words = write_index_ - index;
  return words < 0 ? words + 2 * capacity_ : words;
}

int PacketStore::WordsAt(int index) const {
  const int32_t length = static_cast<int32_t>(ring_[Position(index)]);
  return length > 0 ? (length + 3) / 4 + 1 : -length;
}

// Turns the byte length into a negative word count, so a walk can still step over the record: 170
// bytes become -44, and WordsAt gives 44 before and after.
void PacketStore::MarkConsumed(int position) {
  const int32_t length = static_cast<int32_t>(ring_[position]);
  if (length > 0)
    ring_[position] = static_cast<uint32_t>(-((length + 3) / 4 + 1));
}

// A set bit is a number skipped over and not yet received. Numbers kWindow apart share a bit, so
// the answer holds only inside the window, and the mask needs kWindow to be a power of two.
bool PacketStore::IsMissing(int sequence_number) const {
  const int bit = sequence_number & (kWindow - 1);
  return (missing_[bit / 32] >> (bit % 32)) & 1;
}

void PacketStore::SetMissing(int sequence_number, bool missing) {
  const int bit = sequence_number & (kWindow - 1);
  if (missing)
    missing_[bit / 32] |= 1u << (bit % 32);
  else
    missing_[bit / 32] &= ~(1u << (bit % 32));
}

void PacketStore::ClearMissingMap() { std::fill(std::begin(missing_), std::end(missing_), 0u); }

PacketStore::Admission PacketStore::Admit(uint32_t ssrc, int sequence_number, uint32_t arrival_ms) {
  if (current_ssrc_ == 0 && candidate_ssrc_ == 0) {
    // The first packet ever: it opens the stream.
    current_ssrc_ = ssrc;
    candidate_ssrc_ = ssrc + 1;
    newest_sequence_ = sequence_number;
    return Admission::kStoreAsNewStream;
  }
  if (ssrc == current_ssrc_)
    return AdmitCurrentStream(sequence_number, arrival_ms);
  if (candidate_count_ == 0) {
    candidate_ssrc_ = ssrc;
    candidate_count_ = 1;
    return Admission::kStore;
  }
  if (ssrc == candidate_ssrc_) {
    // The first candidate packet sets the count to 1, so the fourth switches the stream. The
    // earlier three were already passed on for storing and become visible to PeekOldest with the
    // switch.
    if (++candidate_count_ > kCandidatePacketsBeforeSwitch) {
      current_ssrc_ = ssrc;
      newest_sequence_ = sequence_number;
      ClearMissingMap();
      return Admission::kStoreAsNewStream;
    }
    return Admission::kStore;
  }
  // The lapse frees the place only for the next foreign packet; this one is still dropped.
  if (ElapsedMs(arrival_ms, last_stored_arrival_ms_) > kCandidateLapseMs)
    candidate_count_ = 0;
  return Admission::kDrop;
}

PacketStore::Admission PacketStore::AdmitCurrentStream(int sequence_number, uint32_t arrival_ms) {
  const int behind = SequenceDifference(newest_sequence_, sequence_number);
  // After 1, 2, 4 only 3 is marked missing, so it is taken once and then counts as a duplicate,
  // like any number not marked.
  if (behind >= 0 && behind < kWindow) {
    if (!IsMissing(sequence_number)) {
      ++duplicates_;
      return Admission::kDrop;
    }
  } else if (behind < 0 && behind > -kWindow) {
    // The counter may run past 65535; SequenceDifference and the bit mask reduce it. From 65534 to
    // 1 this marks 65535 and 0.
    for (int skipped = newest_sequence_ + 1; SequenceDifference(sequence_number, skipped) > 0;
         ++skipped)
      SetMissing(skipped, true);
    newest_sequence_ = sequence_number;
  } else if (ElapsedMs(arrival_ms, last_stored_arrival_ms_) < kResyncSilenceMs) {
    ++out_of_window_;
    return Admission::kDrop;
  } else {
    newest_sequence_ = sequence_number;
    ClearMissingMap();
  }
  // Given for ordinary packets too: Insert then clears the missing bit and the count of foreign
  // candidates, so a switch needs four candidate packets with no admitted packet of the current
  // stream between them.
  return Admission::kStoreAsNewStream;
}

bool PacketStore::Insert(const uint8_t *data, int length, uint32_t ssrc, int payload_type,
                         int sequence_number, uint32_t arrival_ms, uint32_t timestamp,
                         int clock_rate_hz) {
  // Bad lengths are refused before Admit changes the stream state.
  if (length < 0 || length > kMaxPayloadBytes || (length > 0 && data == nullptr))
    return false;
  sequence_number &= 0xFFFF;
  switch (Admit(ssrc, sequence_number, arrival_ms)) {
  case Admission::kDrop:
    return false;
  case Admission::kStoreAsNewStream:
    SetMissing(sequence_number, false);
    candidate_count_ = 0;
    break;
  case Admission::kStore:
    break;
  }
  last_stored_arrival_ms_ = arrival_ms;
  return Write(data, length, ssrc, payload_type, sequence_number, arrival_ms, timestamp,
               clock_rate_hz);
}

bool PacketStore::Write(const uint8_t *data, int length, uint32_t ssrc, int payload_type,
                        int sequence_number, uint32_t arrival_ms, uint32_t timestamp,
                        int clock_rate_hz) {
  const int words = RecordWords(length);
  const int position = Position(write_index_);
  const int tail = capacity_ - position;
  // Records are not split over the ring's end. At position 90 of 100, a 44-word record marks the
  // last 10 words as skipped and starts at 0, so 54 words must be free.
  const int skipped = tail < words ? tail : 0;
  if (free_words() < skipped + words) {
    ++dropped_for_room_;
    return false;
  }
  if (skipped > 0) {
    ring_[position] = static_cast<uint32_t>(-skipped);
    write_index_ = Advance(write_index_, skipped);
  }
  const int start = Position(write_index_);
  const StoredPacket header{arrival_ms,
                            timestamp,
                            sequence_number,
                            ssrc,
                            payload_type,
                            clock_rate_hz,
                            static_cast<int16_t>(length)};
  uint8_t *record = reinterpret_cast<uint8_t *>(&ring_[start]);
  ring_[start] = static_cast<uint32_t>(kHeaderBytes + length);
  std::memcpy(record + 4, &header, sizeof(header));
  if (length > 0)
    std::memcpy(record + 4 + kHeaderBytes, data, static_cast<size_t>(length));
  write_index_ = Advance(write_index_, words);
  return true;
}

OldestPacket PacketStore::PeekOldest() {
  OldestPacket oldest;
  int32_t lowest_offset = 0;  // timestamps relative to the first one seen, so that a wrap of
  int32_t highest_offset = 0; // the 32-bit timestamp inside the store keeps the span right
  uint32_t first_timestamp = 0;
  for (int index = read_index_; index != write_index_; index = Advance(index, WordsAt(index))) {
    const int position = Position(index);
    if (static_cast<int32_t>(ring_[position]) <= 0)
      continue;
    auto *packet = reinterpret_cast<StoredPacket *>(&ring_[position + 1]);
    // Foreign records are kept for a possible switch of stream, until more than half the ring has
    // been written from them on.
    if (packet->ssrc != current_ssrc_) {
      if (WordsToWrite(index) > capacity_ / 2)
        MarkConsumed(position);
      continue;
    }
    if (oldest.packet == nullptr) {
      oldest.packet = packet;
      first_timestamp = packet->timestamp;
      continue;
    }
    const int newer_by = (packet->sequence_number - oldest.packet->sequence_number) & 0xFFFF;
    if (newer_by == 0) {
      MarkConsumed(position);
      continue;
    }
    const int32_t offset = static_cast<int32_t>(packet->timestamp - first_timestamp);
    lowest_offset = std::min(lowest_offset, offset);
    highest_offset = std::max(highest_offset, offset);
    if (newer_by >= 0x8000)
      oldest.packet = packet;
  }
  // Measured between packet starts, so the newest packet's own duration is not in it: 26
  // consecutive packets of 160 samples span 4000.
  oldest.timestamp_span =
      static_cast<uint32_t>(highest_offset) - static_cast<uint32_t>(lowest_offset);
  return oldest;
}

void PacketStore::SkipConsumedHead() {
  while (read_index_ != write_index_ && static_cast<int32_t>(ring_[Position(read_index_)]) <= 0)
    read_index_ = Advance(read_index_, WordsAt(read_index_));
}

void PacketStore::Release(const StoredPacket *packet) {
  const auto *word = reinterpret_cast<const uint32_t *>(packet) - 1;
  const auto position = static_cast<int>(word - ring_.get());
  assert(position >= 0 && position < capacity_);
  const int words = RecordWords(packet->payload_length);
  MarkConsumed(position);
  SkipConsumedHead();
  // Keep room for the next packets: the oldest records go, played or not.
  const int room_needed = std::max(capacity_ / 8, words);
  // A store of 131072 bytes has 32768 words, so at least 4096 are kept free, more after a longer
  // record. Unplayed records may go too, so a pointer from an earlier PeekOldest may no longer
  // hold.
  while (free_words() < room_needed && read_index_ != write_index_) {
    read_index_ = Advance(read_index_, WordsAt(read_index_));
    SkipConsumedHead();
  }
}

} // namespace webrtc::neteq
