#include "audio/device/wav_reader.h"

#include <cstring>
#include <new>

namespace webrtc {

namespace {

uint32_t Le32(const uint8_t *bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

uint16_t Le16(const uint8_t *bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

} // namespace

WavReader *WavReader::Create() { return new (std::nothrow) WavReader(); }

WavReader::~WavReader() { Close(); }

int WavReader::Open(const char *path) {
  Close();
  if (path == nullptr || std::strlen(path) > kMaxPathLength)
    return -1;
  file_ = std::fopen(path, "rb");
  if (file_ == nullptr)
    return -1;
  if (!ParseHeader()) {
    Close();
    return -1;
  }
  return 0;
}

bool WavReader::ParseHeader() {
  uint8_t riff[12];
  if (std::fread(riff, 1, sizeof(riff), file_) != sizeof(riff) ||
      std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
    return false;
  bool have_format = false;
  for (;;) {
    uint8_t chunk[8];
    if (std::fread(chunk, 1, sizeof(chunk), file_) != sizeof(chunk))
      return false;
    const uint32_t size = Le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t format[16];
      if (size < sizeof(format) || std::fread(format, 1, sizeof(format), file_) != sizeof(format))
        return false;
      const uint16_t tag = Le16(format);
      channels_ = Le16(format + 2);
      sample_rate_ = Le32(format + 4);
      const uint16_t bits = Le16(format + 14);
      if ((tag != kFormatPcm && tag != kFormatExtensible) || bits != 16 || channels_ < 1 ||
          channels_ > 2 || sample_rate_ == 0)
        return false;
      have_format = true;
      const long rest = static_cast<long>(size - sizeof(format) + (size & 1));
      if (rest > 0 && std::fseek(file_, rest, SEEK_CUR) != 0)
        return false;
    } else if (std::memcmp(chunk, "data", 4) == 0 && have_format) {
      data_remaining_ = size;
      return true;
    } else if (std::fseek(file_, static_cast<long>(size) + (size & 1), SEEK_CUR) != 0) {
      return false;
    }
  }
}

size_t WavReader::Read(void *buffer, size_t bytes) {
  if (file_ == nullptr)
    return 0;
  if (bytes > data_remaining_)
    bytes = data_remaining_;
  const size_t read = std::fread(buffer, 1, bytes, file_);
  data_remaining_ -= static_cast<uint32_t>(read);
  return read;
}

void WavReader::Close() {
  if (file_ != nullptr)
    std::fclose(file_);
  file_ = nullptr;
  data_remaining_ = 0;
}

} // namespace webrtc
