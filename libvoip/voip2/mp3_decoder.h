// Decodes a whole MP3 file or memory block into interleaved 16-bit samples. Any thread.
#ifndef LIBVOIP_VOIP2_MP3_DECODER_H_
#define LIBVOIP_VOIP2_MP3_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace voip2 {

struct DecodedSound {
  std::vector<int16_t> samples; // interleaved
  int sample_rate = 0;
  int channels = 0;
};

// False (and `sound` emptied) when no frame could be decoded. Decoding stops at the first
// change of rate or channel count.
bool DecodeMp3(const uint8_t *bytes, size_t length, DecodedSound *sound);
// The file is only read; false also when it cannot be read or is larger than a sound can be.
bool DecodeMp3File(const std::string &path, DecodedSound *sound);

} // namespace voip2

#endif // LIBVOIP_VOIP2_MP3_DECODER_H_
