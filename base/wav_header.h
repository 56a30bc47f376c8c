// The header of a RIFF/WAVE file (little-endian throughout): the "fmt " chunk's fields and where
// the samples of the "data" chunk lie. One reader for every user of the format; one thread.
#ifndef BASE_WAV_HEADER_H_
#define BASE_WAV_HEADER_H_

#include <cstddef>
#include <cstdint>

#include "base/stream_interface.h"

namespace talk_base {

struct WavHeader {
  static constexpr uint16_t kFormatPcm = 1;
  static constexpr uint16_t kFormatExtensible = 0xFFFE;

  uint16_t format_tag = 0;
  uint16_t channels = 0;
  uint32_t sample_rate = 0;
  uint16_t bits_per_sample = 0;
  // The stream position of the first sample, and the data size the chunk claims (the file may
  // hold less).
  size_t data_begin = 0;
  uint32_t data_size = 0;

  // 16-bit samples, plain or extensible PCM, in one or two channels at a rate above 0.
  bool IsPcm16MonoOrStereo() const;
};

// Reads from the start of `stream` to the first sample, where the stream is left. Chunks other
// than "fmt " are skipped by their (even-padded) size, the rest of a long "fmt " too. False for
// bytes that are not RIFF/WAVE, a "fmt " shorter than 16 bytes, a "data" chunk before "fmt ",
// no "data" chunk among the first 20, or a stream that fails or ends.
bool ReadWavHeader(StreamInterface *stream, WavHeader *header);

} // namespace talk_base

#endif // BASE_WAV_HEADER_H_
