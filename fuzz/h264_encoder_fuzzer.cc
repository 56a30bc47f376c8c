// The encoder on configurations, frame parameters and pictures taken from the input: the
// configuration is mapped into what SwH264EncoderQuerySizes accepts, then up to five pictures are
// coded. No crash, no access outside the two blocks, and our own decoder gives exactly the
// encoder's reconstruction of every picture it returned (with two layers, the enhancement layer's
// from the whole stream).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "video/h264/decoder/test_streams.h"
#include "video/h264/encoder/sw_h264_encoder.h"
#include "video/h264/encoder/sw_h264_encoder_inspect.h"

namespace {

// Reads the input byte by byte, zero once it is used up.
struct Bytes {
  const uint8_t *data;
  size_t size;
  size_t position = 0;
  uint8_t Next() { return position < size ? data[position++] : 0; }
  int32_t Range(int32_t low, int32_t high) { return low + Next() % (high - low + 1); }
};

const int32_t kFrameTypes[] = {0, 1, 2, 3, 4, 5, 6, 99};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Bytes in{data, size};
  SwH264EncoderConfig config = {};
  config.width = 2 * in.Range(1, 40);
  config.height = 2 * in.Range(1, 30);
  const uint8_t flags = in.Next();
  config.copy_input = (config.width % 16 || config.height % 16 || (flags & 1)) ? 1 : 0;
  config.buffer_overflow_allowed = (flags >> 1) & 1;
  config.filler = (flags >> 2) & 1;
  config.mb_rate_control = (flags >> 3) & 1;
  config.denoise = (flags >> 4) & 1;
  config.key_interval = in.Range(0, 4);
  config.buffer_bytes = in.Range(0, 3) * 700;
  config.long_term_slots = in.Range(0, 3);
  config.sps_id = in.Range(0, 3);
  // Two layers, with or without base-mode macroblocks in the enhancement layer's intra pictures.
  config.layer_count = 1 + ((flags >> 6) & 1);
  config.inter_layer_prediction = (flags >> 7) & 1;
  config.thread_count = 1;
  size_t persistent_size = 0, scratch_size = 0;
  if (SwH264EncoderQuerySizes(&config, &persistent_size, &scratch_size) != 0)
    std::abort();
  std::vector<uint8_t> persistent(persistent_size, 0);
  // Blocks of exactly the reported sizes, so ASan sees every byte written past them.
  uint8_t *scratch = static_cast<uint8_t *>(aligned_alloc(16, (scratch_size + 15) & ~size_t{15}));
  SwH264EncoderInit(persistent.data(), &config);

  const int32_t w = config.width, h = config.height;
  const size_t frame_bytes = static_cast<size_t>(w) * h * 3 / 2;
  std::vector<uint8_t> stream, reconstruction;
  const int pictures = in.Range(1, 5);
  for (int i = 0; i < pictures; ++i) {
    SwH264FrameParams params = {};
    params.speed = in.Range(0, 10);
    params.frame_type = kFrameTypes[in.Next() % 8];
    params.ref_slot = in.Range(-1, 3);
    params.store_slot = in.Range(-1, 3);
    params.target_bytes = in.Range(1, 255) * 8;
    params.qp_min = in.Range(0, 51);
    params.qp_max = in.Range(0, 52);
    params.max_slice_bytes = in.Range(0, 3) * 40;
    // The picture: a level and a slope from the input, then raw input bytes over it.
    std::vector<uint8_t> planes(frame_bytes);
    const uint8_t level = in.Next(), slope = in.Next();
    for (size_t k = 0; k < frame_bytes; ++k)
      planes[k] = static_cast<uint8_t>(level + slope * (k % 97));
    for (size_t k = 0; k < frame_bytes && in.position < in.size; k += 1 + in.Next() % 7)
      planes[k] = in.Next();
    SwH264Picture picture = {{planes.data(), planes.data() + w * h,
                              planes.data() + w * h + (w / 2) * (h / 2)},
                             {w, w / 2, w / 2}};
    const uint8_t *nal = nullptr;
    int32_t length = 0;
    const int32_t result =
        SwH264EncodeFrame(persistent.data(), scratch, (flags & 32) && i ? nullptr : &params,
                          &picture, &nal, &length);
    if (result == 3)
      continue;
    if (result != 0 || length <= 0)
      std::abort();
    stream.insert(stream.end(), nal, nal + length);
    if (config.copy_input) {
      std::vector<uint8_t> copy(frame_bytes);
      SwH264EncoderReconstruction(persistent.data(), copy.data());
      reconstruction.insert(reconstruction.end(), copy.begin(), copy.end());
    } else {
      reconstruction.insert(reconstruction.end(), planes.begin(), planes.end());
    }
  }
  free(scratch);
  if (!stream.empty() && DecodeWithOurs(stream).frames != reconstruction)
    std::abort();
  return 0;
}
