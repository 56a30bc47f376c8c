/*
 * Decodes one complete VP8 frame at a time through libvpx and returns an I420 picture whose planes
 * lie packed behind each other. InitDecode must succeed before Decode, and calling it again starts
 * over with a new libvpx context. The picture is copied into a single member buffer, so the
 * pointer handed out shows that frame only until a later Decode overwrites it.
 */
#include "video/coding/vp8_decoder.h"

#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include <cstring>

namespace webrtc {
namespace {

// Asked by number: the decoder controls of the VP8 interface.
constexpr int kControlPostProcessing = 3;
constexpr int kControlLastReferenceUpdates = 256;
constexpr int kControlFrameCorrupted = 257;

// libvpx keeps its rows a stride apart, the copy packs them at the plain width. The signed cast
// keeps a negative stride from wrapping.
void CopyPlane(const uint8_t *source, int source_stride, uint8_t *destination, uint32_t width,
               uint32_t rows) {
  for (uint32_t row = 0; row < rows; ++row)
    std::memcpy(destination + row * width, source + static_cast<ptrdiff_t>(row) * source_stride,
                width);
}

} // namespace

VP8Decoder::VP8Decoder() = default;

VP8Decoder::~VP8Decoder() { Close(); }

// May run repeatedly: context_open_ tells an opened context from memory that is merely allocated.
void VP8Decoder::Close() {
  if (context_open_)
    vpx_codec_destroy(context_.get());
  context_open_ = false;
  initialised_ = false;
}

bool VP8Decoder::InitDecode() {
  owner_.Check(__func__);
  Close();
  if (!context_)
    context_ = std::make_unique<vpx_codec_ctx_t>();
  if (vpx_codec_dec_init(context_.get(), vpx_codec_vp8_dx(), nullptr, 0) != VPX_CODEC_OK)
    return false;
  context_open_ = true;
  vp8_postproc_cfg_t no_post_processing = {0, 0, 0};
  vpx_codec_control_(context_.get(), kControlPostProcessing, &no_post_processing);
  initialised_ = true;
  return true;
}

bool VP8Decoder::Decode(const VCMEncodedFrame &frame, VideoFrame **picture, bool *damaged) {
  owner_.Check(__func__);
  *picture = nullptr;
  *damaged = false;
  if (!initialised_)
    return false;
  // libvpx rejects a pointer with length 0 and a null with a length, so both are cleared together.
  const bool has_data = frame.length > 0 && frame.buffer != nullptr;
  if (vpx_codec_decode(context_.get(), has_data ? frame.buffer : nullptr,
                       has_data ? static_cast<unsigned int>(frame.length) : 0, nullptr,
                       0) != VPX_CODEC_OK)
    return false;
  int reference_updates = 0;
  vpx_codec_control_(context_.get(), kControlLastReferenceUpdates, &reference_updates);
  // Damage is not a failure: Decode still returns true and leaves the decision to the caller.
  int corrupted = 0;
  vpx_codec_control_(context_.get(), kControlFrameCorrupted, &corrupted);
  *damaged = corrupted != 0;

  vpx_codec_iter_t iterator = nullptr;
  const vpx_image_t *image = vpx_codec_get_frame(context_.get(), &iterator);
  // Success without a picture, so callers must check the pointer too.
  if (image == nullptr)
    return true;
  // Odd sizes: the chroma planes cover the rounded-up half size, as libvpx stores them.
  const uint32_t width = image->d_w;
  const uint32_t height = image->d_h;
  // For 175x143 the chroma planes are 88x72, and the total is 25025 + 2 * 6336 = 37697 bytes.
  const uint32_t chroma_width = (width + 1) / 2;
  const uint32_t chroma_height = (height + 1) / 2;
  const uint32_t luma_size = width * height;
  const uint32_t chroma_size = chroma_width * chroma_height;
  if (output_.VerifyAndAllocate(luma_size + 2 * chroma_size) != 0)
    return false;
  CopyPlane(image->planes[VPX_PLANE_Y], image->stride[VPX_PLANE_Y], output_.buffer, width, height);
  CopyPlane(image->planes[VPX_PLANE_U], image->stride[VPX_PLANE_U], output_.buffer + luma_size,
            chroma_width, chroma_height);
  CopyPlane(image->planes[VPX_PLANE_V], image->stride[VPX_PLANE_V],
            output_.buffer + luma_size + chroma_size, chroma_width, chroma_height);
  output_.video_type = kVideoI420;
  output_.width = width;
  output_.height = height;
  output_.timestamp = frame.timestamp;
  output_.SetLength(luma_size + 2 * chroma_size);
  *picture = &output_;
  return true;
}

} // namespace webrtc
