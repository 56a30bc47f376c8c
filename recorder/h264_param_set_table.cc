#include "recorder/h264_param_set_table.h"

namespace webrtc {
namespace {

class BitReader {
public:
  explicit BitReader(const std::vector<uint8_t> &bytes) : bytes_(bytes) {}

  size_t position() const { return position_; }
  void Skip(size_t bits) { position_ += bits; }
  bool ok() const { return position_ <= bytes_.size() * 8; }

  // Exp-Golomb ue(v); false past the end or for a code longer than 32 bits.
  bool ReadUe(uint32_t &value) {
    int zeros = 0;
    while (true) {
      if (position_ >= bytes_.size() * 8)
        return false;
      if (Bit())
        break;
      if (++zeros > 31)
        return false;
    }
    uint64_t suffix = 0;
    for (int i = 0; i < zeros; ++i) {
      if (position_ >= bytes_.size() * 8)
        return false;
      suffix = (suffix << 1) | Bit();
    }
    value = static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + suffix);
    return true;
  }

  int BitAt(size_t position) const { return (bytes_[position / 8] >> (7 - position % 8)) & 1; }
  // The eight bits from `position` on; the caller keeps them inside the data.
  uint8_t ByteAt(size_t position) const {
    const size_t shift = position % 8;
    const size_t at = position / 8;
    if (shift == 0)
      return bytes_[at];
    return static_cast<uint8_t>((bytes_[at] << shift) | (bytes_[at + 1] >> (8 - shift)));
  }

private:
  int Bit() {
    const int bit = BitAt(position_);
    ++position_;
    return bit;
  }

  const std::vector<uint8_t> &bytes_;
  size_t position_ = 0;
};

class BitWriter {
public:
  void Bit(int bit) {
    if (used_ % 8 == 0)
      bytes_.push_back(0);
    if (bit)
      bytes_.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
    ++used_;
  }
  // Eight bits at once, at any bit position.
  void Byte(uint8_t value) {
    const size_t shift = used_ % 8;
    if (shift == 0) {
      bytes_.push_back(value);
    } else {
      bytes_.back() |= static_cast<uint8_t>(value >> shift);
      bytes_.push_back(static_cast<uint8_t>(value << (8 - shift)));
    }
    used_ += 8;
  }
  void Ue(uint32_t value) {
    const uint64_t coded = uint64_t{value} + 1;
    int bits = 0;
    while ((coded >> bits) > 1)
      ++bits;
    for (int i = 0; i < bits; ++i)
      Bit(0);
    for (int i = bits; i >= 0; --i)
      Bit(static_cast<int>((coded >> i) & 1));
  }
  // The stop bit and the zero padding to a byte.
  std::vector<uint8_t> Finish() {
    Bit(1);
    used_ = (used_ + 7) / 8 * 8;
    return std::move(bytes_);
  }

private:
  std::vector<uint8_t> bytes_;
  size_t used_ = 0;
};

constexpr size_t kNoBit = static_cast<size_t>(-1);

// Position of the RBSP stop bit (the last 1 bit), or kNoBit when every bit is 0.
size_t StopBitPosition(const std::vector<uint8_t> &rbsp) {
  for (size_t i = rbsp.size(); i-- > 0;) {
    if (rbsp[i] == 0)
      continue;
    int bit = 7;
    while (((rbsp[i] >> (7 - bit)) & 1) == 0)
      --bit;
    return i * 8 + bit;
  }
  return kNoBit;
}

// A unit's leading fixed bits, then exp-Golomb fields read and rewritten, then every other bit
// copied up to the stop bit.
struct ParsedUnit {
  size_t prefix_bits = 0;
  std::vector<uint32_t> fields;
  size_t rest_begin = 0;
  size_t stop_bit = 0;
};

bool Parse(const std::vector<uint8_t> &rbsp, size_t prefix_bits, size_t field_count,
           ParsedUnit &unit) {
  if (rbsp.size() * 8 < prefix_bits)
    return false;
  BitReader reader(rbsp);
  reader.Skip(prefix_bits);
  unit.prefix_bits = prefix_bits;
  unit.fields.resize(field_count);
  for (uint32_t &field : unit.fields) {
    if (!reader.ReadUe(field))
      return false;
  }
  unit.rest_begin = reader.position();
  unit.stop_bit = StopBitPosition(rbsp);
  return unit.stop_bit != kNoBit && unit.stop_bit >= unit.rest_begin;
}

std::vector<uint8_t> Compose(const std::vector<uint8_t> &rbsp, const ParsedUnit &unit,
                             const std::vector<uint32_t> &fields) {
  BitReader reader(rbsp);
  BitWriter writer;
  for (size_t i = 0; i < unit.prefix_bits; ++i)
    writer.Bit(reader.BitAt(i));
  for (uint32_t field : fields)
    writer.Ue(field);
  size_t i = unit.rest_begin;
  for (; i + 8 <= unit.stop_bit; i += 8)
    writer.Byte(reader.ByteAt(i));
  for (; i < unit.stop_bit; ++i)
    writer.Bit(reader.BitAt(i));
  return writer.Finish();
}

constexpr size_t kHeaderBits = 8;
// The header byte, profile, constraint flags and level.
constexpr size_t kSequenceSetPrefixBits = 32;

} // namespace

std::vector<uint8_t> H264RemoveEmulationPrevention(const uint8_t *unit, size_t length) {
  std::vector<uint8_t> rbsp;
  rbsp.reserve(length);
  int zeros = 0;
  for (size_t i = 0; i < length; ++i) {
    if (zeros >= 2 && unit[i] == 3 && i + 1 < length && unit[i + 1] <= 3) {
      zeros = 0;
      continue;
    }
    zeros = unit[i] == 0 ? zeros + 1 : 0;
    rbsp.push_back(unit[i]);
  }
  return rbsp;
}

std::vector<uint8_t> H264AddEmulationPrevention(const std::vector<uint8_t> &rbsp) {
  std::vector<uint8_t> escaped;
  escaped.reserve(rbsp.size() + rbsp.size() / 64 + 4);
  int zeros = 0;
  for (uint8_t byte : rbsp) {
    if (zeros >= 2 && byte <= 3) {
      escaped.push_back(3);
      zeros = 0;
    }
    zeros = byte == 0 ? zeros + 1 : 0;
    escaped.push_back(byte);
  }
  return escaped;
}

H264ParamSetTable::H264ParamSetTable() { Clear(); }

void H264ParamSetTable::Clear() {
  for (auto &set : sequence_sets_)
    set.clear();
  for (auto &set : picture_sets_)
    set.clear();
  sequence_map_.fill(-1);
  picture_map_.fill(-1);
}

template <size_t N>
int H264ParamSetTable::Place(std::array<std::vector<uint8_t>, N> &stored,
                             const std::vector<uint8_t> &set) {
  for (size_t i = 0; i < N; ++i) {
    if (stored[i] == set)
      return static_cast<int>(i);
  }
  for (size_t i = 0; i < N; ++i) {
    if (stored[i].empty()) {
      stored[i] = set;
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool H264ParamSetTable::RewriteSequenceSet(const std::vector<uint8_t> &rbsp,
                                           std::vector<uint8_t> &out) {
  out.clear();
  ParsedUnit unit;
  if (!Parse(rbsp, kSequenceSetPrefixBits, 1, unit) || unit.fields[0] >= kMaxSequenceSets)
    return false;
  const int place = Place(sequence_sets_, Compose(rbsp, unit, {0}));
  if (place < 0)
    return false;
  sequence_map_[unit.fields[0]] = static_cast<int16_t>(place);
  out = Compose(rbsp, unit, {static_cast<uint32_t>(place)});
  return true;
}

bool H264ParamSetTable::RewritePictureSet(const std::vector<uint8_t> &rbsp,
                                          std::vector<uint8_t> &out) {
  out.clear();
  ParsedUnit unit;
  if (!Parse(rbsp, kHeaderBits, 2, unit))
    return false;
  const uint32_t stream_id = unit.fields[0];
  const uint32_t sequence_id = unit.fields[1];
  if (stream_id >= kMaxPictureSets || sequence_id >= kMaxSequenceSets ||
      sequence_map_[sequence_id] < 0)
    return false;
  const uint32_t mapped_sequence = static_cast<uint32_t>(sequence_map_[sequence_id]);
  const int place = Place(picture_sets_, Compose(rbsp, unit, {0, mapped_sequence}));
  if (place < 0)
    return false;
  picture_map_[stream_id] = static_cast<int16_t>(place);
  out = Compose(rbsp, unit, {static_cast<uint32_t>(place), mapped_sequence});
  return true;
}

bool H264ParamSetTable::RewriteSlice(const std::vector<uint8_t> &rbsp, std::vector<uint8_t> &out) {
  out.clear();
  ParsedUnit unit;
  if (!Parse(rbsp, kHeaderBits, 3, unit))
    return false;
  const uint32_t picture_id = unit.fields[2];
  if (picture_id >= kMaxPictureSets || picture_map_[picture_id] < 0)
    return false;
  out = Compose(rbsp, unit,
                {unit.fields[0], unit.fields[1], static_cast<uint32_t>(picture_map_[picture_id])});
  return true;
}

} // namespace webrtc
