#include "video/h264/nal/h264_find_start_code.h"

namespace {

// Finds the next start code at or after `from`: returns the index of its first zero byte and sets
// `unitStart` to the index after its 01, or returns `length` when there is none.
int32_t FindNextStartCode(const uint8_t* data, int32_t from, int32_t length, int32_t* unitStart) {
  int32_t i = from;
  while (i < length) {
    if (data[i] != 0) {
      ++i;
      continue;
    }
    const int32_t runStart = i;
    while (i < length && data[i] == 0)
      ++i;
    if (i - runStart >= 2 && i < length && data[i] == 1) {
      *unitStart = i + 1;
      return runStart;
    }
  }
  *unitStart = length;
  return length;
}

}  // namespace

const uint8_t* H264FindStartCode(const uint8_t* data, int32_t length, int32_t* nalLength) {
  *nalLength = 0;
  if (data == nullptr || length <= 0)
    return data;
  int32_t unitStart = 0;
  if (FindNextStartCode(data, 0, length, &unitStart) == length)
    return data + length;
  int32_t ignored = 0;
  const int32_t unitEnd = FindNextStartCode(data, unitStart, length, &ignored);
  *nalLength = unitEnd - unitStart;
  return data + unitStart;
}
