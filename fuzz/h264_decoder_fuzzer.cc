// The decoder's entry on arbitrary bytes fed as a byte stream (the first byte picks output
// reordering and concealment from a reference): no crash, no access outside a buffer, the
// consumed count within the input, and output pictures that lie inside the picture buffer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "video/h264/decoder/sw_h264_decoder.h"

namespace {

// Pictures of an earlier sequence can still come out after a new one is active, so the check
// uses the smallest picture size any sequence of this input had.
struct SmallestPicture {
  size_t bytes = SIZE_MAX;
  void Observe(SwH264DecoderInstance *decoder) {
    SwH264StreamInfo info;
    if (SwH264DecoderGetInfo(decoder, &info) == 0)
      bytes = std::min(bytes, size_t{info.width} * info.height * 3 / 2);
  }
};

void Drain(SwH264DecoderInstance *decoder, int32_t flush, SmallestPicture *smallest) {
  SwH264OutputPicture picture;
  while (SwH264DecoderNextPicture(decoder, &picture, flush) == 2) {
    flush = 0;
    smallest->Observe(decoder);
    if (smallest->bytes == SIZE_MAX)
      continue;
    // Touch the first and last byte of the picture: ASan reports a picture outside its buffer.
    volatile uint8_t first = picture.planes[0];
    volatile uint8_t last = picture.planes[smallest->bytes - 1];
    (void)first;
    (void)last;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2)
    return 0;
  const uint8_t flags = data[0];
  std::vector<uint8_t> stream(data + 1, data + size);
  SwH264DecoderInstance *decoder = nullptr;
  if (SwH264DecoderInit(&decoder, flags & 1, 0) != 0)
    std::abort();
  SwH264DecodeInput input = {stream.data(), static_cast<uint32_t>(stream.size()), 0,
                             (flags >> 1) & 1};
  SmallestPicture smallest;
  while (input.size > 0) {
    smallest.Observe(decoder);
    SwH264DecodeOutput output = {nullptr};
    const int32_t result = SwH264DecoderDecode(decoder, &input, &output);
    if (result < 0 && result != -2 && result != -4)
      std::abort();
    if (result < 0)
      break;
    if (output.next < input.data || output.next > input.data + input.size)
      std::abort();
    Drain(decoder, 0, &smallest);
    input.size -= static_cast<uint32_t>(output.next - input.data);
    input.data = output.next;
    ++input.pictureId;
  }
  Drain(decoder, 1, &smallest);
  SwH264DecoderRelease(decoder);
  return 0;
}
