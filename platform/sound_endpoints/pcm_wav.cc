#include "platform/sound_endpoints/pcm_wav.h"

#include <cstring>

namespace sound_endpoints {
namespace {

// Reads little-endian fields in order; every read past the end fails and leaves it failed.
class ByteReader {
public:
  ByteReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

  size_t left() const { return ok_ ? size_ - offset_ : 0; }
  bool ok() const { return ok_; }
  bool Tag(const char tag[4]) { return Take(4) && std::memcmp(data_ + offset_ - 4, tag, 4) == 0; }
  bool Bytes(const uint8_t **bytes, size_t count) {
    if (!Take(count))
      return false;
    *bytes = data_ + offset_ - count;
    return true;
  }
  uint32_t U32() { return Take(4) ? Le(4) : 0; }
  uint16_t U16() { return Take(2) ? uint16_t(Le(2)) : 0; }

private:
  bool Take(size_t count) {
    ok_ = ok_ && count <= size_ - offset_;
    if (ok_)
      offset_ += count;
    return ok_;
  }
  uint32_t Le(size_t count) const {
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i)
      value |= uint32_t(data_[offset_ - count + i]) << (8 * i);
    return value;
  }

  const uint8_t *data_;
  size_t size_;
  size_t offset_ = 0;
  bool ok_ = true;
};

} // namespace

bool ParsePcmWav(const uint8_t *data, size_t size, PcmWav *wav) {
  ByteReader file(data, size);
  const bool riff = file.Tag("RIFF");
  file.U32(); // the RIFF size, often wrong in files cut short
  if (!riff || !file.Tag("WAVE"))
    return false;
  bool have_format = false;
  while (file.left() >= 8) {
    const uint8_t *id = nullptr, *body = nullptr, *pad = nullptr;
    file.Bytes(&id, 4);
    const uint32_t chunk_size = file.U32();
    if (!file.Bytes(&body, chunk_size))
      return false;
    ByteReader chunk(body, chunk_size);
    if (std::memcmp(id, "fmt ", 4) == 0 && chunk_size >= 16) {
      const uint16_t format = chunk.U16();
      wav->channels = chunk.U16();
      wav->sample_rate = int(chunk.U32());
      chunk.U32(); // bytes per second
      chunk.U16(); // block align
      if (format != 1 || chunk.U16() != 16 || wav->channels < 1 || wav->channels > 2 ||
          wav->sample_rate < 8000 || wav->sample_rate > 192000)
        return false;
      have_format = true;
    } else if (std::memcmp(id, "data", 4) == 0 && have_format) {
      const size_t count = chunk_size / 2 / size_t(wav->channels) * size_t(wav->channels);
      if (count == 0)
        return false;
      wav->samples.resize(count);
      for (size_t i = 0; i < count; ++i)
        wav->samples[i] = int16_t(chunk.U16());
      return true;
    }
    // Chunks of odd length are padded to an even one.
    if ((chunk_size & 1) && !file.Bytes(&pad, 1))
      return false;
  }
  return false;
}

} // namespace sound_endpoints
