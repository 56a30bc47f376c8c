/*
 * Walks the stream by calling H264FindStartCode on what is left, copying each unit found and
 * resuming at its end, until a search gives length 0 or the data runs out.
 */
#include "video/coding/test_nal_units.h"

#include "video/h264/nal/h264_find_start_code.h"

namespace webrtc {

std::vector<std::vector<uint8_t>> TestNalUnits(const uint8_t *stream, size_t size) {
  std::vector<std::vector<uint8_t>> units;
  const uint8_t *data = stream;
  const uint8_t *end = data + size;
  while (data < end) {
    int32_t length = 0;
    const uint8_t *nal = H264FindStartCode(data, static_cast<int32_t>(end - data), &length);
    if (length == 0)
      break;
    units.emplace_back(nal, nal + length);
    data = nal + length;
  }
  return units;
}

} // namespace webrtc
