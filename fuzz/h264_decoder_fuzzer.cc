// The decoder's entry on arbitrary bytes fed as a byte stream (the first byte picks output
// reordering and concealment from a reference): no crash, no access outside a buffer, the
// consumed count within the input, and output pictures that lie inside the picture buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "video/h264/decoder/sw_h264_decoder.h"

namespace {

void Drain(SwH264DecoderInstance *decoder, int32_t flush) {
  SwH264OutputPicture picture;
  SwH264StreamInfo info;
  while (SwH264DecoderNextPicture(decoder, &picture, flush) == 2) {
    flush = 0;
    if (SwH264DecoderGetInfo(decoder, &info) != 0)
      continue;
    // Touch the first and last byte of the picture: ASan reports a picture outside its buffer.
    volatile uint8_t first = picture.planes[0];
    volatile uint8_t last = picture.planes[info.width * info.height * 3 / 2 - 1];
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
  while (input.size > 0) {
    SwH264DecodeOutput output = {nullptr};
    const int32_t result = SwH264DecoderDecode(decoder, &input, &output);
    if (result < 0 && result != -2 && result != -4)
      std::abort();
    if (result < 0)
      break;
    if (output.next < input.data || output.next > input.data + input.size)
      std::abort();
    Drain(decoder, 0);
    input.size -= static_cast<uint32_t>(output.next - input.data);
    input.data = output.next;
    ++input.pictureId;
  }
  Drain(decoder, 1);
  SwH264DecoderRelease(decoder);
  return 0;
}
