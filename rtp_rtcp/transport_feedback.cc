/*
 * Turns packet arrivals into compact feedback, and feedback into send decisions. On the receiving
 * side arrivals gather in the FeedbackLog ring; Build encodes those not yet acknowledged and
 * repeats them until OnPeerFeedback sees the echo of a message that covered them. On the sending
 * side OnSent fills the ring, OnFeedback matches messages against it and feeds the rate trackers
 * and round-trip envelopes, and Report derives the target rate from these. PickResends lists
 * overdue packets; the caller must hand each outcome to OnResendResult, or send times and counters
 * stay as they were.
 */
#include "rtp_rtcp/transport_feedback.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/byte_order.h"

namespace webrtc {
namespace {

// Subtracted from each arrival step before coding, so a packet arriving 20 ms after its
// predecessor costs a single bit.
constexpr int32_t kArrivalStepBias = 20;
// 8159 bits. A longest stream of 8158 bits takes 1020 bytes, which with the header stays within
// kMaxFeedbackMessage.
constexpr uint32_t kStreamLimitBits = kFeedbackOverflowBits - 32;
// Bounds what GetSigned decodes to -65535..65535 and keeps its shifts well inside 32 bits.
constexpr int kMaxGolombZeros = 16;
constexpr int32_t kMinWindow = 3;
constexpr int32_t kMaxWindow = 50;
constexpr int32_t kMinTarget = 25;
constexpr int32_t kMaxTarget = 4000;
constexpr uint32_t kBurstWindowMs = 2000;
constexpr int kMinBurstRun = 4;
// A re-send reaches the receiver as much later than the first send would have as the packet is
// old. By then the receiver has given its picture up: it holds a picture missing packets for its
// largest arrival spread + 300 ms, shows one at most its render base (about the spread) after the
// path's quickest arrival, and asks for a key frame once a picture 3 x spread + 500 ms newer
// comes. A packet first sent longer ago than this is past all of these on paths whose spread
// stays within a few hundred ms; re-sent unasked (after an outage, when no feedback came for it)
// it would only reach the receiver ahead of the new packets.
constexpr uint32_t kResendHorizonMs = 1000;

// 16-bit sequence order: whether a comes before b.
bool Before(uint16_t a, uint16_t b) { return static_cast<int16_t>(a - b) < 0; }

// MSB-first bits in big-endian 32-bit words.
class BitWriter {
public:
  explicit BitWriter(uint8_t *out) : out_(out) {}
  // Only sets bits and never clears them, so the buffer must be zero beforehand; FeedbackLog_Build
  // fills it first.
  void Put(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      if ((value >> i) & 1)
        out_[bits_ / 8] |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
      ++bits_;
    }
  }
  // The H.264 se(v) mapping, then ue(v).
  void PutSigned(int32_t value) {
    // Small magnitudes get short codes: 0 is written as 1, 1 as 010, -1 as 011 and 2 as 00100.
    const uint32_t code = value > 0 ? 2u * static_cast<uint32_t>(value) - 1
                                    : 2u * static_cast<uint32_t>(-static_cast<int64_t>(value));
    const uint32_t coded = code + 1;
    int width = 0;
    while ((coded >> width) > 1)
      ++width;
    Put(0, width);
    Put(coded, width + 1);
  }
  // The length PutSigned would write, found without writing. Both must use the same mapping, or
  // the bit count in the header would not match the stream.
  static uint32_t SignedBits(int32_t value) {
    const uint64_t code = value > 0 ? 2ull * static_cast<uint64_t>(value) - 1
                                    : 2ull * static_cast<uint64_t>(-static_cast<int64_t>(value));
    int width = 0;
    while (((code + 1) >> width) > 1)
      ++width;
    return static_cast<uint32_t>(2 * width + 1);
  }
  uint32_t bits() const { return bits_; }

private:
  uint8_t *out_;
  uint32_t bits_ = 0;
};

// Reads back what BitWriter wrote, refusing to go past the given bit count.
class BitReader {
public:
  BitReader(const uint8_t *data, uint32_t bits) : data_(data), bits_(bits) {}
  bool Get(int count, uint32_t *value) {
    // at_ never passes bits_, so the unsigned difference cannot wrap. A refused read leaves the
    // position and *value untouched.
    if (count > 32 || bits_ - at_ < static_cast<uint32_t>(count))
      return false;
    uint32_t v = 0;
    for (int i = 0; i < count; ++i, ++at_)
      v = v << 1 | ((data_[at_ / 8] >> (7 - at_ % 8)) & 1);
    *value = v;
    return true;
  }
  bool GetSigned(int32_t *value) {
    int zeros = 0;
    uint32_t bit = 0;
    while (true) {
      if (!Get(1, &bit))
        return false;
      if (bit)
        break;
      if (++zeros > kMaxGolombZeros)
        return false;
    }
    uint32_t rest = 0;
    if (!Get(zeros, &rest))
      return false;
    // Inverse of PutSigned: for 00100 there are two zeros and rest is 0, so code is 4 - 1 = 3,
    // which is odd and gives 2. A lone 1 bit gives 0.
    const uint32_t code = ((1u << zeros) | rest) - 1;
    *value = (code & 1) ? static_cast<int32_t>((code + 1) / 2) : -static_cast<int32_t>(code / 2);
    return true;
  }

private:
  const uint8_t *data_;
  uint32_t bits_;
  uint32_t at_ = 0;
};

float Clampf(float value, float low, float high) { return std::min(std::max(value, low), high); }

int32_t InFlightPackets(const FeedbackSender &s) {
  return s.packets_sent - s.packets_given_up - s.packets_acknowledged;
}

int64_t InFlightBytes(const FeedbackSender &s) {
  return s.bytes_sent - s.bytes_given_up - s.bytes_acknowledged;
}

// Takes a packet out of the in-flight counts for good. Size 0 is the mark that hides the entry
// from Find, so a late acknowledgement is not counted as well; the size must be added up before it
// is cleared.
void GiveUp(FeedbackSender &s, FeedbackSender::Entry &entry) {
  s.bytes_given_up += entry.size;
  ++s.packets_given_up;
  entry.size = 0;
}

// Numbers 1024 apart share a slot (5 and 1029 both use slot 5), so the stored number decides
// whether the slot still belongs to this packet.
FeedbackSender::Entry *Find(FeedbackSender &s, uint16_t sequence) {
  FeedbackSender::Entry &entry = s.entries[sequence % kFeedbackRing];
  return entry.sequence == sequence && entry.size > 0 ? &entry : nullptr;
}

void TakeRoundTrip(FeedbackSender &s, float sample, uint32_t now_ms) {
  s.minimum = std::min(s.minimum, static_cast<int32_t>(sample));
  // The minimum creeps up 1 ms per second at most, so that a path that has become longer is not
  // measured forever against its old best.
  if (now_ms - s.minimum_relaxed_ms >= 1000) {
    ++s.minimum;
    s.minimum_relaxed_ms = now_ms;
  }
  // Both deviations are taken against the average before this sample. Signed deviations cancel out
  // under jitter and the absolute ones do not; Report uses the difference.
  const float old_average = s.average;
  s.average += 0.01f * (sample - old_average);
  s.deviation += 0.1f * (sample - old_average - s.deviation);
  s.absolute_deviation += 0.1f * (std::fabs(sample - old_average) - s.absolute_deviation);
  // Each envelope follows quickly, except when the sample lies beyond the opposite one. With lower
  // 100, upper 200 and a sample of 300, lower creeps to 102 while upper moves to 210. The second
  // line already uses the new lower.
  s.lower += (sample - s.lower) * (sample > s.upper ? 0.01f : 0.1f);
  s.upper += (sample - s.upper) * (s.lower > sample ? 0.01f : 0.1f);
  // The baselines copy the envelopes as long as neither falls below its baseline. The first fall
  // ends that for good, and from then on they trail at 1% per sample.
  if (!s.baseline_frozen) {
    if (s.lower >= s.lower_base && s.upper >= s.upper_base) {
      s.lower_base = s.lower;
      s.upper_base = s.upper;
    } else {
      s.baseline_frozen = true;
    }
  } else {
    s.lower_base += 0.01f * (s.lower - s.lower_base);
    s.upper_base += 0.01f * (s.upper - s.upper_base);
  }
}

// The oldest run of at least four acknowledged packets sent within 1 ms of each other in the
// last two seconds sets the burst rate.
void UpdateBurstRate(FeedbackSender &s) {
  s.burst_kbps = 0;
  if (!s.any_sent)
    return;
  // Age is measured from the newest sent packet, not from the clock, so a pause in sending does
  // not empty the window.
  const uint32_t newest_send = s.entries[s.last_sequence % kFeedbackRing].first_send_ms;
  auto acknowledged = [&s](uint16_t sequence) -> const FeedbackSender::Entry * {
    const FeedbackSender::Entry &e = s.entries[sequence % kFeedbackRing];
    return e.sequence == sequence && e.sent && e.acknowledgements > 0 ? &e : nullptr;
  };
  // The walk goes from newest to oldest and each qualifying run overwrites the result, which is
  // why the oldest one wins.
  int back = 0;
  while (back < kFeedbackRing) {
    const uint16_t head_sequence = static_cast<uint16_t>(s.last_sequence - back);
    const FeedbackSender::Entry &slot = s.entries[head_sequence % kFeedbackRing];
    if (slot.sequence == head_sequence && newest_send - slot.first_send_ms > kBurstWindowMs)
      break;
    const FeedbackSender::Entry *head = acknowledged(head_sequence);
    if (head == nullptr) {
      ++back;
      continue;
    }
    int length = 1;
    int64_t bytes = head->size;
    int32_t oldest_size = head->size;
    int32_t earliest = head->arrival_ms, latest = head->arrival_ms;
    while (back + length < kFeedbackRing) {
      const FeedbackSender::Entry *older =
          acknowledged(static_cast<uint16_t>(head_sequence - length));
      if (older == nullptr || head->first_send_ms - older->first_send_ms > 1)
        break;
      bytes += older->size;
      oldest_size = older->size;
      earliest = std::min(earliest, older->arrival_ms);
      latest = std::max(latest, older->arrival_ms);
      ++length;
    }
    // The oldest packet's bytes are left out because the arrival span measures only what followed
    // it. Four packets of 1200 bytes arriving over 9 ms give 8 * 3600 / 10 = 2880 kbit/s. The
    // added 1 keeps the divisor above zero when all arrive in the same millisecond.
    if (length >= kMinBurstRun && latest - earliest + 1 > 0)
      s.burst_kbps = static_cast<int32_t>(8 * (bytes - oldest_size) / (latest - earliest + 1));
    // Continues behind the whole run, so no packet counts in two runs.
    back += length;
  }
}

} // namespace

void FeedbackLog_Reset(FeedbackLog *log) {
  // The peer numbers survive too, so an echo still owed is sent after the reset. `covered` is
  // cleared: an echo of a message from before finds 0 there and acknowledges nothing, unless a new
  // message has taken the slot.
  const uint16_t number = log->feedback_number;
  const uint16_t peer = log->peer_number;
  const uint16_t echoed = log->echoed_number;
  *log = FeedbackLog();
  log->feedback_number = number;
  log->peer_number = peer;
  log->echoed_number = echoed;
}

void FeedbackLog_Record(FeedbackLog *log, uint16_t sequence, int32_t arrival_ms) {
  // With 1024 entries unacknowledged the new arrival is dropped, not an unreported one
  // overwritten. This also bounds the local arrays in FeedbackLog_Build.
  if (log->logged - log->acknowledged >= kFeedbackRing)
    return;
  const int slot = log->logged % kFeedbackRing;
  log->sequence[slot] = sequence;
  log->arrival[slot] = arrival_ms;
  ++log->logged;
}

int32_t FeedbackLog_Build(FeedbackLog *log, uint8_t *buffer, uint16_t value) {
  const int count = log->logged - log->acknowledged;
  if (count <= 0 && log->peer_number == log->echoed_number)
    return 0;
  // 0 is skipped on wrapping, since an echo of 0 means that no message has been received yet.
  if (++log->feedback_number == 0)
    log->feedback_number = 1;
  std::fill(buffer, buffer + kMaxFeedbackMessage, 0);
  StoreLittleEndian16(buffer, log->feedback_number);
  StoreLittleEndian16(buffer + 2, log->peer_number);
  log->echoed_number = log->peer_number;
  // Remembers how far the log reached, for when this number is echoed. It is stored before the
  // overflow check, so the echo of an overflow message also releases the entries that did not fit.
  log->covered[log->feedback_number % kFeedbackRing] = log->logged;
  if (count <= 0) {
    StoreLittleEndian16(buffer + 6, value);
    return static_cast<int32_t>(kFeedbackHeaderBytes);
  }

  // Unacknowledged entries in sequence order (insertion sort: they mostly come in order).
  uint16_t sequence[kFeedbackRing];
  int32_t arrival[kFeedbackRing];
  for (int i = 0; i < count; ++i) {
    const int slot = (log->acknowledged + i) % kFeedbackRing;
    int at = i;
    // The order is wrap-aware, so 65535 sorts before 0. Equal numbers keep their order of arrival.
    while (at > 0 && Before(log->sequence[slot], sequence[at - 1])) {
      sequence[at] = sequence[at - 1];
      arrival[at] = arrival[at - 1];
      --at;
    }
    sequence[at] = log->sequence[slot];
    arrival[at] = log->arrival[slot];
  }
  // Measures before writing, starting with the two 16-bit first values. Sequences 100, 101, 103
  // arriving at 1000, 1020, 1045 code the steps 0, 0 and 1, 5: 32 + 1 + 1 + 3 + 7 = 44 bits, hence
  // 6 bytes after the header.
  uint32_t bits = 32;
  for (int i = 1; i < count; ++i) {
    bits += BitWriter::SignedBits(static_cast<uint16_t>(sequence[i] - sequence[i - 1]) - 1);
    bits += BitWriter::SignedBits(arrival[i] - arrival[i - 1] - kArrivalStepBias);
    if (bits >= kStreamLimitBits) {
      // This bit count tells the peer's OnFeedback that the report did not fit; no entries and no
      // give-up number go with it.
      StoreLittleEndian16(buffer + 4, kFeedbackOverflowBits);
      return -1;
    }
  }
  StoreLittleEndian16(buffer + 4, static_cast<uint16_t>(bits));
  StoreLittleEndian16(buffer + 6, value);
  BitWriter writer(buffer + kFeedbackHeaderBytes);
  writer.Put(sequence[0], 16);
  // Only the low 16 bits go out, so 70000 is read back as 4464. The rate trackers can take that,
  // as they compare times modulo 65536.
  writer.Put(static_cast<uint16_t>(arrival[0]), 16);
  for (int i = 1; i < count; ++i) {
    writer.PutSigned(static_cast<uint16_t>(sequence[i] - sequence[i - 1]) - 1);
    writer.PutSigned(arrival[i] - arrival[i - 1] - kArrivalStepBias);
  }
  return static_cast<int32_t>(kFeedbackHeaderBytes + (bits + 7) / 8);
}

void FeedbackLog_OnPeerFeedback(FeedbackLog *log, const uint8_t *message, size_t length) {
  if (message == nullptr || length < 4)
    return;
  const uint16_t number = LoadLittleEndian16(message);
  const uint16_t echo = LoadLittleEndian16(message + 2);
  bool applied = false;
  if (echo != 0) {
    const int32_t covered = log->covered[echo % kFeedbackRing];
    // Moves forward only: an echo older than the last applied one covers no more than is already
    // acknowledged and changes nothing.
    if (covered > log->acknowledged && covered <= log->logged) {
      log->acknowledged = covered;
      applied = true;
    }
  }
  // A higher number is newer. A lower one is taken only with an echo that made progress, which
  // lets the peer's numbering wrap.
  if (number > log->peer_number || applied)
    log->peer_number = number;
}

// Estimates a rate from byte counts with a gain that adapts itself. Bytes may be negative, as
// `outstanding` and `backlog` subtract what has arrived. The clock is the caller's and may be the
// receiver's arrival times.
void RateTracker_Update(RateTracker *tracker, int32_t bytes, uint32_t now_ms) {
  RateTracker &t = *tracker;
  // Modulo 65536, so from 65500 to 20 is 56 ms.
  const uint16_t elapsed = static_cast<uint16_t>(static_cast<uint16_t>(now_ms) - t.last_ms);
  if (elapsed < 51) {
    t.bytes += bytes;
    return;
  }
  // A longer pause counts as one second, which limits how far a single step can pull the rate
  // down.
  const int64_t e = std::min<int64_t>(elapsed, 1000);
  // Bits times 1000 that came, less what the rate predicted. For 6250 bytes in 100 ms at 400000
  // bit/s the error is 50 - 40 = 10 million; a gain of 0.01 then adds 100000 bit/s.
  const double error = 8000.0 * t.bytes - static_cast<double>(e) * t.rate;
  t.rate = static_cast<int32_t>(std::min(std::max(t.rate + t.gain * error, 0.0), 2e9));
  const int64_t m = static_cast<int64_t>(std::min(std::max(error, -1e9), 1e9));
  t.error = static_cast<int32_t>(t.error + (m - t.error) / 8);
  t.absolute_error =
      static_cast<int32_t>(t.absolute_error + (std::llabs(m) - t.absolute_error) / 8);
  // Near 1 when errors keep one sign, near 0 when they alternate. A steady drift thus draws the
  // gain towards 0.01, while noise lowers it to its floor of 0.001.
  const float ratio = std::fabs(static_cast<float>(t.error) / (t.absolute_error + 1e-6f));
  t.gain = Clampf(t.gain + 0.1f * (0.01f * ratio - t.gain), 0.001f, 0.25f);
  // The bytes of this call open the next interval; they were not part of the rate just computed.
  t.bytes = bytes;
  t.last_ms = static_cast<uint16_t>(now_ms);
}

void FeedbackSender_Init(FeedbackSender *sender, float interval_ms, int32_t target_kbps) {
  *sender = FeedbackSender();
  sender->interval_ms = interval_ms;
  sender->target_kbps = target_kbps;
}

void FeedbackSender_Reset(FeedbackSender *sender, bool reset_window) {
  const int32_t window = sender->window;
  *sender = FeedbackSender();
  // Both at zero is the state by which FeedbackSender_Report recognizes a fresh start and takes
  // its first target from the sending rate.
  sender->interval_ms = 0;
  sender->target_kbps = 0;
  if (!reset_window)
    sender->window = window;
}

void FeedbackSender_Register(FeedbackSender *sender, uint16_t sequence, int32_t size,
                             uint32_t now_ms) {
  FeedbackSender::Entry &entry = sender->entries[sequence % kFeedbackRing];
  // Counts nothing yet. With `sent` false, PickResends lists the packet without waiting, and a
  // positive OnResendResult turns it into a first send through OnSent.
  entry = FeedbackSender::Entry();
  entry.sequence = sequence;
  entry.size = size;
  entry.first_send_ms = entry.last_send_ms = now_ms;
}

void FeedbackSender_OnSent(FeedbackSender *sender, uint16_t sequence, int32_t size,
                           uint32_t now_ms) {
  FeedbackSender &s = *sender;
  FeedbackSender::Entry &entry = s.entries[sequence % kFeedbackRing];
  // Clears the slot that OnResendResult may have taken `size` from; that works because `size` is
  // passed by value.
  entry = FeedbackSender::Entry();
  entry.sequence = sequence;
  entry.first_send_ms = entry.last_send_ms = now_ms;
  entry.size = size;
  entry.sent = true;
  s.bytes_sent += size;
  ++s.packets_sent;
  s.last_sequence = sequence;
  s.any_sent = true;
  // The three part ways on acknowledgement: `sending` keeps its bytes, `backlog` gives them back
  // at the arrival time and `outstanding` when the feedback is processed.
  RateTracker_Update(&s.sending, size, now_ms);
  RateTracker_Update(&s.backlog, size, now_ms);
  RateTracker_Update(&s.outstanding, size, now_ms);
}

int32_t FeedbackSender_OnFeedback(FeedbackSender *sender, const uint8_t *message, size_t length,
                                  uint32_t now_ms) {
  FeedbackSender &s = *sender;
  if (message == nullptr || length < kFeedbackOverflowBytes)
    return -1;
  const uint16_t bits = LoadLittleEndian16(message + 4);
  // A message without bits only carries an echo for the log and acknowledges nothing here.
  if (bits == 0 || bits > kFeedbackOverflowBits)
    return 0;
  if (bits == kFeedbackOverflowBits || bits < 32)
    return -1;
  // The bit stream is read only within the message; one claiming more is refused.
  if (length < kFeedbackHeaderBytes + (bits + 7u) / 8)
    return -1;
  // Taken only after the checks, so a refused message leaves the sender's state alone.
  s.give_up = LoadLittleEndian16(message + 6);
  s.feedback_seen = true;

  BitReader reader(message + kFeedbackHeaderBytes, bits);
  uint32_t first_sequence = 0, first_arrival = 0;
  reader.Get(16, &first_sequence);
  reader.Get(16, &first_arrival);
  // The packets first, so that the latest arrival is known: the receiver held each packet's
  // report at least from its arrival until then, a wait that is no part of the round trip.
  uint16_t sequences[kFeedbackRing];
  int32_t arrivals[kFeedbackRing];
  sequences[0] = static_cast<uint16_t>(first_sequence);
  arrivals[0] = static_cast<int32_t>(first_arrival);
  int32_t latest_arrival = arrivals[0];
  int coded = 1;
  // Ends when the bits run out or the arrays are full; a step without its arrival is dropped.
  for (; coded < kFeedbackRing; ++coded) {
    int32_t step = 0, arrival_step = 0;
    if (!reader.GetSigned(&step) || !reader.GetSigned(&arrival_step))
      break;
    sequences[coded] = static_cast<uint16_t>(sequences[coded - 1] + step + 1);
    arrivals[coded] = arrivals[coded - 1] + arrival_step + kArrivalStepBias;
    latest_arrival = std::max(latest_arrival, arrivals[coded]);
  }
  int32_t newly = 0;
  for (int at = 0; at < coded; ++at) {
    const uint16_t sequence = sequences[at];
    const int32_t arrival = arrivals[at];
    FeedbackSender::Entry *entry = Find(s, sequence);
    if (entry == nullptr)
      continue;
    // The receiver repeats entries until it sees an echo, so just the first report counts towards
    // bytes, rates and round trip.
    if (entry->acknowledgements == 0) {
      ++newly;
      s.bytes_acknowledged += entry->size;
      ++s.packets_acknowledged;
      RateTracker_Update(&s.outstanding, -entry->size, now_ms);
      RateTracker_Update(&s.delivery, entry->size, static_cast<uint32_t>(arrival));
      RateTracker_Update(&s.backlog, -entry->size, static_cast<uint32_t>(arrival));
      const uint16_t since_first = static_cast<uint16_t>(now_ms - entry->first_send_ms);
      const uint16_t since_last = static_cast<uint16_t>(now_ms - entry->last_send_ms);
      const float held = static_cast<float>(latest_arrival - arrival);
      // Which send got through is unknown, so the mean of first and last is used: 300 and 100 ms
      // ago give 200. A packet that arrived 50 ms before the latest one has 50 ms taken off.
      TakeRoundTrip(s, std::max(0.0f, (static_cast<float>(since_first) + since_last) / 2 - held),
                    now_ms);
      // Unsigned difference below half the range means "not earlier", which also holds across a
      // clock wrap.
      if (!s.acknowledged_any || entry->last_send_ms - s.highest_acknowledged_send_ms < 0x80000000u)
        s.highest_acknowledged_send_ms = entry->last_send_ms;
      s.acknowledged_any = true;
    }
    ++entry->acknowledgements;
    entry->arrival_ms = arrival;
  }
  UpdateBurstRate(s);
  return newly;
}

void FeedbackSender_AdjustWindow(FeedbackSender *sender) {
  FeedbackSender &s = *sender;
  // Grows by one while there is room and shrinks by one otherwise. At the floor the pressure goes
  // to the target: window 3, target 300 and 5 in flight give target 288, and the window is clamped
  // back to 3.
  if (InFlightPackets(s) < s.window) {
    ++s.window;
  } else {
    if (s.window <= kMinWindow && s.target_kbps > 100)
      s.target_kbps -= 12;
    --s.window;
  }
  s.target_kbps = std::min(std::max(s.target_kbps, 10), kMaxTarget);
  s.window = std::min(std::max(s.window, kMinWindow), kMaxWindow);
}

int32_t FeedbackSender_PickResends(FeedbackSender *sender, uint16_t *list, int32_t max,
                                   uint32_t now_ms) {
  FeedbackSender &s = *sender;
  int32_t count = 0;
  s.waiting = false;
  if (!s.any_sent || list == nullptr)
    return 0;
  // 25 ms per packet in flight, at least the interval and at most 1500, plus 200. At an interval
  // of 100 with 10 in flight a packet waits 450 ms.
  const uint32_t patience = static_cast<uint32_t>(std::min(
                                std::max(s.interval_ms, 25.0f * InFlightPackets(s)), 1500.0f)) +
                            200;
  const bool give_up = s.feedback_seen && s.give_up != kNoGiveUp;
  for (int back = kFeedbackRing - 1; back >= 0; --back) {
    const uint16_t sequence = static_cast<uint16_t>(s.last_sequence - back);
    FeedbackSender::Entry *entry = Find(s, sequence);
    if (entry == nullptr || entry->acknowledgements > 0)
      continue;
    const bool too_old = entry->sent && now_ms - entry->first_send_ms > kResendHorizonMs;
    // The receiver's give-up number includes itself: 100 gives up 100 and 99 but not 101.
    if (too_old || (give_up && !Before(s.give_up, sequence))) {
      GiveUp(s, *entry);
      continue;
    }
    // A full list does not end the walk, since later entries may still have to be given up.
    if (count >= max)
      continue;
    // A packet sent well after this one's last send has arrived: that send is lost, a re-send
    // as much as the first, and waiting out the patience would leave its frame behind.
    const bool later_one_arrived =
        s.acknowledged_any &&
        static_cast<int32_t>(s.highest_acknowledged_send_ms - entry->last_send_ms) > 20;
    const bool pick = !entry->sent || later_one_arrived || now_ms - entry->last_send_ms > patience;
    if (pick)
      list[count++] = sequence;
  }
  s.waiting = count > 0;
  return count;
}

void FeedbackSender_OnResendResult(FeedbackSender *sender, uint16_t sequence, uint32_t now_ms,
                                   int32_t result) {
  FeedbackSender &s = *sender;
  FeedbackSender::Entry *entry = Find(s, sequence);
  // Result 0 leaves the entry as it was, so the next PickResends can list it again; a negative one
  // gives the packet up.
  if (entry == nullptr || result == 0)
    return;
  if (result < 0) {
    GiveUp(s, *entry);
    return;
  }
  if (!entry->sent) {
    FeedbackSender_OnSent(sender, sequence, entry->size, now_ms);
    return;
  }
  // The first send still counts as in flight, so bytes_sent and packets_sent stay. The new send
  // time restarts the patience.
  ++entry->resends;
  entry->last_send_ms = now_ms;
  s.bytes_resent += entry->size;
  RateTracker_Update(&s.outstanding, entry->size, now_ms);
}

bool FeedbackSender_MaySend(FeedbackSender *sender) {
  FeedbackSender &s = *sender;
  // In kbit/s times ms, span * rate / 16 is half the bytes the target carries in the span. Target
  // 300 and interval 100 give a span of 300, a limit of 5625 + 1500 = 7125 bytes and an allowance
  // of 2 * 3 + 2 = 8 packets.
  const int64_t span = static_cast<int64_t>(std::min(s.interval_ms, 1500.0f)) + 200;
  const int64_t rate = std::max(s.target_kbps, 0);
  const int64_t per_100ms = std::max<int64_t>(1, (rate + 239) / 240);
  int64_t allowance = per_100ms * span / 100 + 2;
  if (RateTracker_Kbps(s.delivery) > 0) {
    const int64_t sent_per = std::max<int64_t>(1, (RateTracker_Kbps(s.sending) + 239) / 240);
    // Refusals in a row widen the allowance, so a sender whose packets do get delivered is not
    // held back for long.
    allowance += s.refusals * sent_per;
  }
  // Passing one test is enough; with fewer than 8 packets in flight sending is allowed whatever
  // the target.
  const bool allowed = InFlightBytes(s) < span * rate / 16 + 1500 ||
                       InFlightPackets(s) <= allowance || InFlightPackets(s) < 8;
  // The count goes up only on a refusal, and starts over after a permission or the sixth refusal.
  if (allowed || ++s.refusals >= 6)
    s.refusals = 0;
  return allowed;
}

int32_t FeedbackSender_Report(FeedbackSender *sender, uint32_t now_ms, FeedbackSenderReport *out) {
  FeedbackSender &s = *sender;
  const int32_t delivery = RateTracker_Kbps(s.delivery);
  const int32_t outstanding = RateTracker_Kbps(s.outstanding);
  const int32_t sent = RateTracker_Kbps(s.sending);
  const uint32_t spacing = static_cast<uint32_t>(std::min(s.interval_ms, 300.0f));
  if (!s.decided || now_ms - s.last_decision_ms >= spacing) {
    if (s.target_kbps == 0 && s.interval_ms == 0) {
      s.interval_ms = 500;
      s.target_kbps = -1;
    }
    s.interval_ms = Clampf(s.lower, 100, 1000);
    // Without a positive target the sending rate stands in. While that is below 1 nothing is
    // decided, and the next call tries again.
    float f = s.target_kbps > 0 ? static_cast<float>(s.target_kbps) : static_cast<float>(sent);
    if (f >= 1) {
      // Both envelopes must be above their baselines, the upper one by a margin. Jitter widens the
      // margin, because its signed deviations cancel out; a steady climb leaves it small.
      const bool over = s.lower > s.lower_base &&
                        s.upper > s.upper_base + (s.upper_base - s.lower_base) / 8 + 20 +
                                      s.absolute_deviation - std::fabs(s.deviation);
      const bool under = s.upper_base > s.upper && s.lower < s.lower_base;
      bool final_value = false;
      if (over || under) {
        // Moving the baselines a quarter of the way lets a lasting change of path become the new
        // normal after some decisions.
        s.upper_base += (s.upper - s.upper_base) / 4;
        s.lower_base += (s.lower - s.lower_base) / 4;
        // The queue grows by more than an eighth of the delivery rate, so the target goes halfway
        // to delivery: 800 with delivery 500 and outstanding 100 becomes 650. No raise may follow
        // in this decision.
        if (over && delivery < 8 * outstanding) {
          f = Clampf((f + static_cast<float>(delivery)) / 2, kMinTarget, kMaxTarget);
          final_value = true;
        }
      } else if (s.lower < 50) {
        f += 2;
      }
      // Raises need a nearly constant amount in flight and a round trip still close to the
      // minimum.
      if (!final_value && 8 * outstanding < delivery && s.lower < 2.0f * s.minimum + 100) {
        if (under)
          f += 2;
        // Bursts show room above the target, used only if the present target is nearly delivered.
        // With f at 400 and a burst rate of 1200, an eighth of the gap gives 500.
        if (s.burst_kbps > f && !over && delivery > s.target_kbps - 20)
          f += (static_cast<float>(s.burst_kbps) - f) / (under ? 4 : 8);
      }
      s.target_kbps = static_cast<int32_t>(Clampf(f, kMinTarget, kMaxTarget));
      s.last_decision_ms = now_ms;
      s.decided = true;
    }
  }
  // Filled between decisions too, with the target last decided.
  if (out != nullptr) {
    out->sent_kbps = sent;
    out->delivery_kbps = delivery;
    out->backlog_kbps = RateTracker_Kbps(s.backlog);
    out->target_kbps = s.target_kbps;
    out->interval_ms = static_cast<int32_t>(s.interval_ms);
  }
  return delivery;
}

} // namespace webrtc
