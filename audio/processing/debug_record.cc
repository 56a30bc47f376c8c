#include "audio/processing/debug_record.h"

#include <cstring>

namespace webrtc {
namespace audioproc {

namespace {

// Reads little-endian values from a body, never past its end.
class BodyReader {
public:
  BodyReader(const void *data, uint32_t len)
      : data_(static_cast<const unsigned char *>(data)), remaining_(data ? len : 0) {}

  uint32_t remaining() const { return remaining_; }

  bool ReadUInt32(uint32_t *value) {
    if (remaining_ < 4)
      return false;
    *value = static_cast<uint32_t>(data_[0]) | static_cast<uint32_t>(data_[1]) << 8 |
             static_cast<uint32_t>(data_[2]) << 16 | static_cast<uint32_t>(data_[3]) << 24;
    Skip(4);
    return true;
  }
  bool ReadInt32(int32_t *value) {
    uint32_t raw;
    if (!ReadUInt32(&raw))
      return false;
    *value = static_cast<int32_t>(raw);
    return true;
  }
  bool ReadBytes(std::string *out, uint32_t length) {
    if (remaining_ < length)
      return false;
    out->assign(reinterpret_cast<const char *>(data_), length);
    Skip(length);
    return true;
  }

private:
  void Skip(uint32_t count) {
    data_ += count;
    remaining_ -= count;
  }

  const unsigned char *data_;
  uint32_t remaining_;
};

void AppendUInt32(std::string &out, uint32_t value) {
  const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                         static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
  out.append(bytes, 4);
}

void AppendInt32(std::string &out, int32_t value) {
  AppendUInt32(out, static_cast<uint32_t>(value));
}

} // namespace

uint32_t Init::Parse(const void *data, uint32_t len) {
  BodyReader reader(data, len);
  if (reader.remaining() < 20)
    return 0;
  reader.ReadInt32(&sample_rate_hz);
  reader.ReadInt32(&device_sample_rate_hz);
  reader.ReadInt32(&num_input_channels);
  reader.ReadInt32(&num_output_channels);
  reader.ReadInt32(&num_reverse_channels);
  return 20;
}

void Init::Serialize(std::string &out) const {
  for (int32_t value : {sample_rate_hz, device_sample_rate_hz, num_input_channels,
                        num_output_channels, num_reverse_channels})
    AppendInt32(out, value);
}

uint32_t Stream::ByteSize() const {
  return static_cast<uint32_t>(20 + input_data.size() + output_data.size());
}

// All or nothing: a body shorter than its counts say is refused and leaves the record as it was.
uint32_t Stream::Parse(const void *data, uint32_t len) {
  BodyReader reader(data, len);
  int32_t level, drift, delay;
  uint32_t input_length, output_length;
  if (!reader.ReadInt32(&level) || !reader.ReadInt32(&drift) || !reader.ReadInt32(&delay) ||
      !reader.ReadUInt32(&input_length) || !reader.ReadUInt32(&output_length))
    return 0;
  if (static_cast<uint64_t>(input_length) + output_length > reader.remaining())
    return 0;
  analog_level = level;
  drift_samples = drift;
  delay_ms = delay;
  reader.ReadBytes(&input_data, input_length);
  reader.ReadBytes(&output_data, output_length);
  return 20 + input_length + output_length;
}

void Stream::Serialize(std::string &out) const {
  AppendInt32(out, analog_level);
  AppendInt32(out, drift_samples);
  AppendInt32(out, delay_ms);
  AppendUInt32(out, static_cast<uint32_t>(input_data.size()));
  AppendUInt32(out, static_cast<uint32_t>(output_data.size()));
  out += input_data;
  out += output_data;
}

void Stream::set_input_data(const void *data, uint32_t length) {
  input_data.assign(static_cast<const char *>(data), length);
}

void Stream::set_output_data(const void *data, uint32_t length) {
  output_data.assign(static_cast<const char *>(data), length);
}

uint32_t CountedBytes::ByteSize() const { return static_cast<uint32_t>(4 + data_.size()); }

uint32_t CountedBytes::Parse(const void *data, uint32_t len) {
  BodyReader reader(data, len);
  uint32_t length;
  if (!reader.ReadUInt32(&length))
    return 0;
  data_.clear();
  if (!reader.ReadBytes(&data_, length))
    return 4;
  return 4 + length;
}

void CountedBytes::Serialize(std::string &out) const {
  AppendUInt32(out, static_cast<uint32_t>(data_.size()));
  out += data_;
}

void CountedBytes::set_data(const void *data, uint32_t length) {
  data_.assign(static_cast<const char *>(data), length);
}

uint32_t Configure::ByteSize() const {
  return 4 + 4 * static_cast<uint32_t>(__builtin_popcount(mask_));
}

uint32_t Configure::Parse(const void *data, uint32_t len) {
  mask_ = 0;
  std::memset(values_, 0, sizeof(values_));
  BodyReader reader(data, len);
  uint32_t mask;
  if (!reader.ReadUInt32(&mask))
    return 0;
  mask &= (1u << kMaskBits) - 1;
  for (int field = 0; field < kMaskBits; ++field) {
    if (!((mask >> field) & 1u))
      continue;
    if (!reader.ReadInt32(&values_[field])) {
      std::memset(values_, 0, sizeof(values_));
      return 0;
    }
  }
  mask_ = mask;
  return ByteSize();
}

void Configure::Serialize(std::string &out) const {
  AppendUInt32(out, mask_);
  for (int field = 0; field < kMaskBits; ++field)
    if (has(field))
      AppendInt32(out, values_[field]);
}

void Configure::set(Field field, int32_t value) {
  mask_ |= 1u << field;
  values_[field] = value;
}

void Configure::set_gain_control_config(int32_t target_level_dbfs, int32_t compression_gain_db,
                                        bool limiter_enabled) {
  set(kGainControlTargetLevelDbfs, target_level_dbfs);
  set(kGainControlCompressionGainDb, compression_gain_db);
  set(kGainControlLimiterEnabled, limiter_enabled ? 1 : 0);
}

bool DebugRecord::set_type(int type) {
  switch (type) {
  case kInit:
    message_ = std::make_unique<Init>();
    break;
  case kStream:
    message_ = std::make_unique<Stream>();
    break;
  case kReverseStream:
    message_ = std::make_unique<ReverseStream>();
    break;
  case kDeviceId:
    message_ = std::make_unique<DeviceId>();
    break;
  case kConfigure:
    message_ = std::make_unique<Configure>();
    break;
  default:
    message_.reset();
    type_ = 0;
    return false;
  }
  type_ = type;
  return true;
}

} // namespace audioproc
} // namespace webrtc
