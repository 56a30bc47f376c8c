#include "audio/device/wav_reader.h"

#include <cstring>
#include <new>

#include "base/wav_header.h"

namespace webrtc {

WavReader *WavReader::Create() { return new (std::nothrow) WavReader(); }

WavReader::~WavReader() { Close(); }

int WavReader::Open(const char *path) {
  Close();
  if (path == nullptr || std::strlen(path) > kMaxPathLength)
    return -1;
  auto file = std::make_unique<talk_base::FileStream>();
  int error = 0;
  if (!file->Open(path, "rb", &error))
    return -1;
  talk_base::WavHeader header;
  if (!talk_base::ReadWavHeader(file.get(), &header) || !header.IsPcm16MonoOrStereo())
    return -1;
  file_ = std::move(file);
  sample_rate_ = header.sample_rate;
  channels_ = header.channels;
  data_remaining_ = header.data_size;
  return 0;
}

size_t WavReader::Read(void *buffer, size_t bytes) {
  if (file_ == nullptr)
    return 0;
  if (bytes > data_remaining_)
    bytes = data_remaining_;
  size_t read = 0;
  if (bytes == 0 || file_->Read(buffer, bytes, &read, nullptr) != talk_base::SR_SUCCESS)
    return 0;
  data_remaining_ -= static_cast<uint32_t>(read);
  return read;
}

void WavReader::Close() {
  file_.reset();
  data_remaining_ = 0;
}

} // namespace webrtc
