// The records of the processing module's debug recording: every setting, (re)initialisation and
// block of samples needed to replay its work, in a little-endian layout of their own. Each
// record is a length (4 + body), a type and a body; each message class writes and reads its body.
// Plain values, used on the thread that processes captured audio.
#ifndef AUDIO_PROCESSING_DEBUG_RECORD_H_
#define AUDIO_PROCESSING_DEBUG_RECORD_H_

#include <cstdint>
#include <memory>
#include <string>

namespace webrtc {
namespace audioproc {

class Message {
public:
  virtual ~Message() = default;
  // Size of the body.
  virtual uint32_t ByteSize() const = 0;
  // Reads a body of `len` bytes; the bytes taken, 0 when the body cannot be read.
  virtual uint32_t Parse(const void *data, uint32_t len) = 0;
  // Appends the body.
  virtual void Serialize(std::string &out) const = 0;
};

// The module's rates and channel counts, each -1 when not set.
class Init : public Message {
public:
  uint32_t ByteSize() const override { return 20; }
  uint32_t Parse(const void *data, uint32_t len) override;
  void Serialize(std::string &out) const override;

  int32_t sample_rate_hz = -1;
  int32_t device_sample_rate_hz = -1;
  int32_t num_input_channels = -1;
  int32_t num_output_channels = -1;
  int32_t num_reverse_channels = -1;
};

// One captured block: the settings it was processed with, its samples before and after.
class Stream : public Message {
public:
  uint32_t ByteSize() const override;
  uint32_t Parse(const void *data, uint32_t len) override;
  void Serialize(std::string &out) const override;

  void set_input_data(const void *data, uint32_t length);
  void set_output_data(const void *data, uint32_t length);

  int32_t analog_level = 0;
  int32_t drift_samples = 0;
  int32_t delay_ms = 0;
  std::string input_data;
  std::string output_data;
};

// A record whose body is one counted run of bytes: a far-end block, or the device type.
class CountedBytes : public Message {
public:
  uint32_t ByteSize() const override;
  // Without the whole run, takes only the count and keeps no data.
  uint32_t Parse(const void *data, uint32_t len) override;
  void Serialize(std::string &out) const override;

  void set_data(const void *data, uint32_t length);
  const std::string &data() const { return data_; }

private:
  std::string data_;
};

class ReverseStream : public CountedBytes {};
class DeviceId : public CountedBytes {};

// Settings, each present when its bit of the mask is set.
class Configure : public Message {
public:
  enum Field {
    kEchoCancellationEnabled = 0,
    kDriftCompensationEnabled = 1,
    kEchoSuppressionLevel = 2,
    kEchoControlMobileEnabled = 3,
    kEchoControlMobileRoutingMode = 4,
    kEchoControlMobileComfortNoiseEnabled = 5,
    kGainControlEnabled = 6,
    kGainControlMode = 7,
    kGainControlStreamAnalogLevel = 8,
    kGainControlTargetLevelDbfs = 9,
    kGainControlCompressionGainDb = 10,
    kGainControlLimiterEnabled = 11,
    kHighPassFilterEnabled = 12,
    kNoiseSuppressionEnabled = 13,
    kNoiseSuppressionLevel = 14,
    kDelayAdaptationEnabled = 15,
  };
  static constexpr int kMaskBits = 31;

  uint32_t ByteSize() const override;
  uint32_t Parse(const void *data, uint32_t len) override;
  void Serialize(std::string &out) const override;

  void set(Field field, int32_t value);
  // Target level, compression gain and limiter travel together.
  void set_gain_control_config(int32_t target_level_dbfs, int32_t compression_gain_db,
                               bool limiter_enabled);
  bool has(int field) const { return (mask_ >> field) & 1u; }
  int32_t value(int field) const { return values_[field]; }
  uint32_t mask() const { return mask_; }

private:
  uint32_t mask_ = 0;
  int32_t values_[kMaskBits] = {};
};

// A record's type with its owned message.
class DebugRecord {
public:
  enum Type { kInit = 1, kStream = 2, kReverseStream = 3, kDeviceId = 4, kConfigure = 5 };

  // Replaces the message by an empty one of the type; false (and no message) outside 1 to 5.
  bool set_type(int type);
  int type() const { return type_; }
  Message *message() const { return message_.get(); }

private:
  int type_ = 0;
  std::unique_ptr<Message> message_;
};

} // namespace audioproc
} // namespace webrtc

#endif // AUDIO_PROCESSING_DEBUG_RECORD_H_
