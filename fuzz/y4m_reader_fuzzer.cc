// Y4M clips named in the video device settings: any bytes read as a clip must neither crash nor
// read outside the input, and every picture read has the size the header gives.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/video_source/y4m_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  video_source::Y4mReader reader;
  if (!reader.Open(std::make_unique<std::istringstream>(
          std::string(reinterpret_cast<const char *>(data), size))))
    return 0;
  const size_t w = static_cast<size_t>(reader.width());
  const size_t h = static_cast<size_t>(reader.height());
  if (w == 0 || h == 0 || w > 4096 || h > 4096 ||
      reader.picture_bytes() != w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2))
    abort();
  for (int round = 0; round < 2; ++round) {
    int pictures = 0;
    while (reader.ReadPicture() == video_source::Y4mReader::ReadResult::kPicture)
      if (++pictures > 64 || reader.picture().size() != reader.picture_bytes())
        abort();
    if (!reader.Rewind())
      break;
  }
  return 0;
}
