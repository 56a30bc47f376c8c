#include "base/wav_header.h"

#include <cstring>

#include "base/byte_order.h"

namespace talk_base {
namespace {

constexpr int kMaxChunks = 20;
constexpr size_t kFormatBytes = 16;

// Reads exactly `length` bytes; false on a short read or a failure.
bool ReadExactly(StreamInterface *stream, void *buffer, size_t length) {
  auto *out = static_cast<uint8_t *>(buffer);
  while (length > 0) {
    size_t read = 0;
    if (stream->Read(out, length, &read, nullptr) != SR_SUCCESS || read == 0)
      return false;
    out += read;
    length -= read;
  }
  return true;
}

} // namespace

bool WavHeader::IsPcm16MonoOrStereo() const {
  return (format_tag == kFormatPcm || format_tag == kFormatExtensible) && bits_per_sample == 16 &&
         channels >= 1 && channels <= 2 && sample_rate > 0;
}

bool ReadWavHeader(StreamInterface *stream, WavHeader *header) {
  uint8_t riff[12];
  if (!ReadExactly(stream, riff, sizeof(riff)) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    return false;
  uint64_t position = sizeof(riff);
  bool have_format = false;
  for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
    uint8_t chunk_header[8];
    if (!ReadExactly(stream, chunk_header, sizeof(chunk_header)))
      return false;
    position += sizeof(chunk_header);
    const uint32_t size = webrtc::LoadLittleEndian32(chunk_header + 4);
    if (std::memcmp(chunk_header, "data", 4) == 0) {
      if (!have_format)
        return false;
      header->data_begin = static_cast<size_t>(position);
      header->data_size = size;
      return true;
    }
    uint64_t skip = size;
    if (std::memcmp(chunk_header, "fmt ", 4) == 0) {
      uint8_t body[kFormatBytes];
      if (size < sizeof(body) || !ReadExactly(stream, body, sizeof(body)))
        return false;
      header->format_tag = webrtc::LoadLittleEndian16(body);
      header->channels = webrtc::LoadLittleEndian16(body + 2);
      header->sample_rate = webrtc::LoadLittleEndian32(body + 4);
      header->bits_per_sample = webrtc::LoadLittleEndian16(body + 14);
      have_format = true;
      position += sizeof(body);
      skip -= sizeof(body);
    }
    // Chunks are padded to an even size.
    const uint64_t next = position + skip + (size & 1);
    if (next != position && !stream->Seek(static_cast<size_t>(next)))
      return false;
    position = next;
  }
  return false;
}

} // namespace talk_base
