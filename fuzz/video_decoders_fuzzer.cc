// Frames of random bytes through the VP8 and H.264 decoder wrappers: the first byte chooses the
// codec (even VP8, odd H.264), then each frame is its 2-byte big-endian length and its bytes,
// decoded in turn by one decoder. No crash, no read outside a frame, pictures inside their
// buffers.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "video/coding/h264_decoder.h"
#include "video/coding/vp8_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1)
    return 0;
  std::unique_ptr<webrtc::VideoDecoder> decoder;
  if (data[0] % 2 == 0)
    decoder = std::make_unique<webrtc::VP8Decoder>();
  else
    decoder = std::make_unique<webrtc::H264Decoder>();
  if (!decoder->InitDecode())
    return 0;
  size_t offset = 1;
  uint32_t timestamp = 0;
  while (offset + 2 <= size) {
    const size_t length = (size_t{data[offset]} << 8) | data[offset + 1];
    offset += 2;
    if (length > size - offset)
      break;
    // The decoders see only the frame's own bytes, in a buffer of exactly that size.
    std::vector<uint8_t> bytes(data + offset, data + offset + length);
    offset += length;
    webrtc::VCMEncodedFrame frame;
    frame.buffer = bytes.empty() ? nullptr : bytes.data();
    frame.length = bytes.size();
    frame.size = bytes.size();
    frame.timestamp = timestamp += 3000;
    webrtc::VideoFrame *picture = nullptr;
    bool damaged = false;
    if (decoder->Decode(frame, &picture, &damaged) && picture != nullptr) {
      if (picture->length > picture->capacity)
        std::abort();
      uint32_t sum = 0;
      for (uint32_t i = 0; i < picture->length; ++i)
        sum += picture->buffer[i];
      (void)sum;
    }
  }
  return 0;
}
