#include "audio/device/wav_writer.h"

#include <algorithm>
#include <new>

#include "base/byte_order.h"

namespace webrtc {

namespace {

constexpr uint32_t kHeaderBytes = 44;
// The largest data size a RIFF header can state.
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - kHeaderBytes;

} // namespace

WavWriter *WavWriter::Create() { return new (std::nothrow) WavWriter(); }

WavWriter::~WavWriter() { Close(); }

int WavWriter::Open(const char *path) {
  Close();
  if (path == nullptr)
    return -1;
  file_ = std::fopen(path, "wb");
  if (file_ == nullptr)
    return -1;
  data_bytes_ = 0;
  if (!WriteHeader()) {
    Close();
    return -1;
  }
  return 0;
}

bool WavWriter::WriteHeader() {
  uint8_t header[kHeaderBytes];
  const uint16_t block_align = static_cast<uint16_t>(channels_ * bits_per_sample_ / 8);
  std::copy_n("RIFF", 4, header);
  StoreLittleEndian32(header + 4, data_bytes_ + kHeaderBytes - 8);
  std::copy_n("WAVEfmt ", 8, header + 8);
  StoreLittleEndian32(header + 16, 16);
  StoreLittleEndian16(header + 20, 1);
  StoreLittleEndian16(header + 22, channels_);
  StoreLittleEndian32(header + 24, sample_rate_);
  StoreLittleEndian32(header + 28, sample_rate_ * block_align);
  StoreLittleEndian16(header + 32, block_align);
  StoreLittleEndian16(header + 34, bits_per_sample_);
  std::copy_n("data", 4, header + 36);
  StoreLittleEndian32(header + 40, data_bytes_);
  return std::fseek(file_, 0, SEEK_SET) == 0 &&
         std::fwrite(header, 1, sizeof(header), file_) == sizeof(header) &&
         std::fseek(file_, 0, SEEK_END) == 0;
}

int WavWriter::Write(const void *buffer, size_t bytes) {
  if (file_ == nullptr || bytes > kMaxDataBytes - data_bytes_)
    return -1;
  const size_t written = std::fwrite(buffer, 1, bytes, file_);
  data_bytes_ += static_cast<uint32_t>(written);
  return written == bytes ? 0 : -1;
}

void WavWriter::Close() {
  if (file_ == nullptr)
    return;
  WriteHeader();
  std::fclose(file_);
  file_ = nullptr;
}

} // namespace webrtc
