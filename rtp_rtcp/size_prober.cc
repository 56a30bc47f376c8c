/*
 * Searches upward for the packet size a path carries and answers the peer's own search. MakeProbe
 * writes a size above the confirmed one; the receiving side's OnMessage queues it and its MakeAck
 * reports it back, and OnMessage here then raises the confirmed size, from which the next probe is
 * derived. A size left unanswered three times gives way to a smaller one, and the wait between
 * probes grows. The caller supplies the clock and carries the buffers.
 */
#include "rtp_rtcp/size_prober.h"

#include <algorithm>
#include <bitset>
#include <list>
#include <mutex>

#include "base/byte_reader.h"
#include "rtp_rtcp/rtp_utility.h"

namespace webrtc {
namespace {

constexpr uint32_t kProbeFlag = 0x00008000;
constexpr uint32_t kAckFlag = 0x00004000;
// Four flag bytes, two of size, the attempt number and two zero bytes.
constexpr size_t kProbeHeader = 9;
// Four flag bytes and two holding the length of the whole message; two bytes per acknowledged size
// follow.
constexpr size_t kAckHeader = 6;
constexpr size_t kMaxAckLength = 500;
constexpr uint16_t kFirstProbeSize = 480;
constexpr uint16_t kMinBackedOffSize = 300;
constexpr int32_t kMinRetryMs = 500;
constexpr int32_t kMaxRetryMs = 10000;
constexpr uint32_t kResendSameSizeMs = 500;
constexpr uint32_t kAckIntervalMs = 50;
constexpr int kAttemptsBeforeBackOff = 3;

// The ladder: 200-byte steps up to 700, 100-byte steps up to 900, 50 after.
uint16_t Step(uint16_t size) {
  // The step depends on the size being left, so from 480 the ladder runs 680, 880, 980, 1030.
  if (size >= 300 && size <= 699)
    return 200;
  if (size >= 700 && size <= 899)
    return 100;
  return 50;
}

// The probe message of `size` bytes of data, or false when it does not fit `capacity`.
bool WriteProbe(uint16_t size, uint8_t attempt, uint32_t *random_state, uint8_t *buffer,
                size_t capacity, size_t *length) {
  if (kProbeHeader + size > capacity)
    return false;
  StoreBigEndian32(buffer, kProbeFlag);
  StoreBigEndian16(buffer + 4, size);
  buffer[6] = attempt;
  buffer[7] = buffer[8] = 0;
  uint8_t *data = buffer + kProbeHeader;
  // The generator state carries over between probes. Bytes that do not fill a word are numbered
  // from 1: size 1030 takes 257 words, then the bytes 1 and 2.
  for (size_t word = 0; word < size / 4u; ++word) {
    *random_state = *random_state * 1664525u + 1013904223u;
    StoreBigEndian32(data + 4 * word, *random_state);
  }
  for (size_t i = 0; i < size % 4u; ++i)
    data[size / 4u * 4 + i] = static_cast<uint8_t>(i + 1);
  *length = kProbeHeader + size;
  return true;
}

} // namespace

struct SizeProber {
  struct InFlight {
    uint32_t sent_ms;
    uint32_t flags;
    uint16_t size;
    int attempts;
  };
  // A probe received from the peer whose size has not been acknowledged yet.
  struct Waiting {
    uint16_t size;
    uint8_t header[3];
  };

  std::mutex lock;
  std::list<InFlight> in_flight;
  std::list<Waiting> waiting;
  // Every size a probe went out with since the last reset: only these can be confirmed.
  std::bitset<kMaxSizeProbeMessage + 1> probed;
  // Times are compared by unsigned subtraction, so the intervals stay right when the millisecond
  // clock wraps.
  uint32_t last_probe_ms = 0;
  uint32_t last_ack_ms = 0;
  uint16_t confirmed = 0;
  int32_t retry_ms = kMinRetryMs;
  bool enabled = false;
  uint32_t random_state = 0x2545F491;
};

SizeProber *SizeProber_Create() { return new SizeProber(); }

// Takes no lock, so no other call on this prober may be running or follow.
void SizeProber_Free(SizeProber *prober) { delete prober; }

void SizeProber_Reset(SizeProber *prober) {
  std::lock_guard<std::mutex> guard(prober->lock);
  prober->in_flight.clear();
  prober->waiting.clear();
  prober->probed.reset();
  prober->confirmed = 0;
  // The time of the last probe is kept, so the next one still waits 500 ms from it. The enabled
  // state also survives.
  prober->retry_ms = kMinRetryMs;
}

void SizeProber_SetEnabled(SizeProber *prober, bool enabled) {
  std::lock_guard<std::mutex> guard(prober->lock);
  // Gates only MakeProbe: a disabled prober still acknowledges the peer's probes.
  prober->enabled = enabled;
}

uint16_t SizeProber_ConfirmedSize(SizeProber *prober) {
  std::lock_guard<std::mutex> guard(prober->lock);
  return prober->confirmed;
}

bool SizeProber_MakeProbe(SizeProber *prober, uint32_t now_ms, uint8_t *buffer, size_t capacity,
                          size_t *length) {
  std::lock_guard<std::mutex> guard(prober->lock);
  SizeProber &p = *prober;
  if (!p.enabled || now_ms - p.last_probe_ms < static_cast<uint32_t>(p.retry_ms))
    return false;
  const uint16_t confirmed = p.confirmed;
  const uint16_t size =
      confirmed == 0 ? kFirstProbeSize : static_cast<uint16_t>(confirmed + Step(confirmed));
  // The top of the ladder: a larger probe would not fit the buffer, and a peer would ignore it.
  const size_t largest_message = std::min(capacity, kMaxSizeProbeMessage);
  // After 1330 the next size is 1380, whose message of 1389 bytes exceeds 1372, so probing ends
  // there even with a larger buffer.
  if (kProbeHeader + size > largest_message)
    return false;
  auto entry = std::find_if(p.in_flight.begin(), p.in_flight.end(),
                            [size](const SizeProber::InFlight &f) { return f.size == size; });
  if (entry != p.in_flight.end() && now_ms - entry->sent_ms < kResendSameSizeMs)
    return false;
  if (entry == p.in_flight.end())
    entry = p.in_flight.insert(p.in_flight.end(), {now_ms, kProbeFlag, size, 0});
  entry->sent_ms = now_ms;
  p.last_probe_ms = now_ms;
  // The attempts count probes already sent, so the back-off comes with the fourth. For 680 with
  // 480 confirmed, 680 - 300 = 380 is raised to 480. With nothing confirmed, 480 - 300 = 180 is
  // raised to 300. The wait doubles from 500 ms up to 10000.
  if (entry->attempts >= kAttemptsBeforeBackOff) {
    // No answer to three: try lower, never below what is confirmed, and wait longer.
    int backed_off = entry->size - 3 * Step(entry->size) / 2;
    backed_off = std::max<int>(backed_off, confirmed);
    const bool below_floor = backed_off < kMinBackedOffSize;
    if (below_floor)
      backed_off = kMinBackedOffSize;
    if (below_floor || confirmed != 0)
      p.retry_ms = std::min(p.retry_ms * 2, kMaxRetryMs);
    // The entry now stands for the lower size, so the next call finds none for the ladder's size
    // and starts a fresh one with its own three attempts.
    entry->size = static_cast<uint16_t>(backed_off);
    entry->attempts = 0;
  }
  ++entry->attempts;
  if (!WriteProbe(entry->size, static_cast<uint8_t>(entry->attempts), &p.random_state, buffer,
                  capacity, length))
    return false;
  // Marks the size actually written, which after a back-off is not the ladder's; OnMessage drops
  // acknowledgements of unmarked sizes.
  p.probed.set(entry->size);
  return true;
}

bool SizeProber_MakeAck(SizeProber *prober, uint32_t now_ms, uint8_t *buffer, size_t capacity,
                        size_t *length) {
  std::lock_guard<std::mutex> guard(prober->lock);
  SizeProber &p = *prober;
  const size_t largest = std::min(capacity, kMaxAckLength);
  if (p.waiting.empty() || now_ms - p.last_ack_ms < kAckIntervalMs || largest < kAckHeader + 2)
    return false;
  p.last_ack_ms = now_ms;
  size_t written = kAckHeader;
  // Oldest sizes go first. A limit of 500 bytes holds (500 - 6) / 2 = 247 of them, and an 11-byte
  // buffer holds 2, leaving one byte unused.
  while (!p.waiting.empty() && written + 2 <= largest) {
    StoreBigEndian16(buffer + written, p.waiting.front().size);
    written += 2;
    p.waiting.pop_front();
  }
  // The header is written last because its length field depends on how many sizes fitted.
  StoreBigEndian32(buffer, kAckFlag);
  StoreBigEndian16(buffer + 4, static_cast<uint16_t>(written));
  *length = written;
  return true;
}

void SizeProber_OnMessage(SizeProber *prober, const uint8_t *data, size_t length) {
  if (data == nullptr || length > kMaxSizeProbeMessage || length <= 5)
    return;
  ByteReader reader(data, length);
  uint32_t flags = 0;
  uint16_t size_field = 0;
  reader.ReadUInt32(&flags);
  reader.ReadUInt16(&size_field);
  // For a probe this field is the size being tested; for an acknowledgement it is the message's
  // length, header included.
  if (size_field >= kMaxSizeProbeMessage || length < size_field)
    return;
  std::lock_guard<std::mutex> guard(prober->lock);
  SizeProber &p = *prober;
  if (flags & kProbeFlag) {
    SizeProber::Waiting waiting = {size_field, {0, 0, 0}};
    for (uint8_t &byte : waiting.header)
      reader.ReadUInt8(&byte);
    p.waiting.push_back(waiting);
  } else if ((flags & kAckFlag) && size_field > kAckHeader) {
    // Only the sizes inside the message's own length.
    ByteReader sizes(data + kAckHeader, size_field - kAckHeader);
    uint16_t size = 0;
    while (sizes.ReadUInt16(&size)) {
      // The range test must come first, because bitset::test throws for a position beyond its last
      // bit, 1372.
      if (size > kMaxSizeProbeMessage || !p.probed.test(size))
        continue;
      // A size that got through settles the smaller ones too, so they are no longer tracked.
      p.in_flight.remove_if([size](const SizeProber::InFlight &f) { return f.size <= size; });
      // Acknowledgements may arrive late or repeat, so the confirmed size only grows here, and
      // only growth ends the back-off.
      if (size > p.confirmed) {
        p.confirmed = size;
        p.retry_ms = kMinRetryMs;
      }
    }
  }
}

} // namespace webrtc
