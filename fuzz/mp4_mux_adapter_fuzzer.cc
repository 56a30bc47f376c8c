// Arbitrary bytes as a run of access units (split where the input holds 0xFF 0xFF) through the
// H.264 adapter into a muxer: no crash, no access outside a buffer, and the written pieces
// follow each other without a gap.
#include <cstdint>
#include <cstdlib>

#include "recorder/mp4_mux.h"
#include "recorder/mp4_mux_adapter.h"

namespace {

void CheckContiguous(uint64_t offset, const uint8_t *data, uint32_t size, void *token) {
  uint64_t *end = static_cast<uint64_t *>(token);
  if (offset != *end || (size > 0 && data == nullptr))
    std::abort();
  *end = offset + size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  uint64_t end = 0;
  Mp4Mux *mux = Mp4MuxOpen(CheckContiguous, &end);
  webrtc::MP4MuxAdapter adapter;
  size_t begin = 0;
  for (size_t i = 0; i <= size; ++i) {
    const bool split = i + 1 < size && data[i] == 0xFF && data[i + 1] == 0xFF;
    if (i < size && !split)
      continue;
    adapter.WriteAccessUnit(mux, data + begin, i - begin, 96, 64, 33);
    begin = i + 2;
    ++i;
  }
  Mp4MuxClose(mux);
  return 0;
}
