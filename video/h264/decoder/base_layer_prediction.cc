/*
 * Enlarges the base layer's last picture into the enhancement picture, plane by plane. The visible
 * areas of both sequences are matched to each other, so cropping on either side doesn't shift the
 * image. All checks come before the first write.
 */
#include "video/h264/decoder/base_layer_prediction.h"

#include "video/h264/decoder/decoder_state.h"
#include "video/h264/decoder/intra_base_resampling.h"

namespace {

// The visible area of a sequence, from its cropping (4:2:0 frames: units of 2 samples).
struct Visible {
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
};

// 68 macroblock rows with cropBottom 4 give 1088 - 8 = 1080 visible lines.
Visible VisibleArea(const SequenceParameterSet &sps) {
  Visible v = {0, 0, static_cast<int32_t>(16 * sps.widthMbs),
               static_cast<int32_t>(16 * sps.heightMbs)};
  if (sps.frameCropping) {
    v.left = static_cast<int32_t>(2 * sps.cropLeft);
    v.top = static_cast<int32_t>(2 * sps.cropTop);
    v.width -= static_cast<int32_t>(2 * (sps.cropLeft + sps.cropRight));
    v.height -= static_cast<int32_t>(2 * (sps.cropTop + sps.cropBottom));
  }
  return v;
}

// Whether `buffer` is a picture of the DPB as it stands: a new sequence frees the old pictures
// while the state still points at the last one.
bool HeldByDpb(const DecodedPictureBuffer &dpb, const uint8_t *buffer) {
  if (!dpb.frames || !buffer)
    return false;
  // The bound is inclusive: the DPB has dpbSize + 1 frames.
  for (uint32_t i = 0; i <= dpb.dpbSize; ++i)
    if (dpb.frames[i].planes == buffer)
      return true;
  return false;
}

} // namespace

void UpsampleBaseLayerPicture(const DecoderState &base, const SequenceParameterSet &sps,
                              const CurrentPicture &picture) {
  const SequenceParameterSet *base_sps = base.activeSps;
  const uint8_t *samples = base.currentPicture.buffer;
  // The strides below come from the active parameter set, so the DPB must have been laid out for
  // that same size.
  if (!base_sps || base.reallocationPending || !picture.buffer || !HeldByDpb(base.dpb, samples) ||
      base.dpb.width != 16 * base_sps->widthMbs || base.dpb.height != 16 * base_sps->heightMbs)
    return;
  const Visible from = VisibleArea(*base_sps), to = VisibleArea(sps);
  // Halved for chroma, a side of 2 still leaves one sample.
  if (from.width < 2 || from.height < 2 || to.width < 2 || to.height < 2)
    return;
  const int32_t base_stride = static_cast<int32_t>(16 * base_sps->widthMbs);
  const int32_t base_luma = base_stride * static_cast<int32_t>(16 * base_sps->heightMbs);
  const int32_t stride = static_cast<int32_t>(16 * sps.widthMbs);
  const int32_t height = static_cast<int32_t>(16 * sps.heightMbs);
  uint8_t *out = picture.buffer;
  for (int plane = 0; plane < 3; ++plane) {
    const bool chroma = plane > 0;
    const int32_t shift = chroma ? 1 : 0;
    const int32_t step = base_stride >> shift;
    // Planes lie back to back: Cb starts after the luma, Cr a quarter of the luma size later.
    const uint8_t *origin = samples + (chroma ? base_luma + (plane - 1) * base_luma / 4 : 0);
    const IntraBasePlane source = {origin + (from.top >> shift) * step + (from.left >> shift), step,
                                   from.width >> shift, from.height >> shift};
    // Output positions count from the visible corner, so the buffer starts at minus the crop and
    // the cropped margins are filled too.
    UpsampleIntraBase(source, to.width >> shift, to.height >> shift, chroma, -(to.left >> shift),
                      -(to.top >> shift), stride >> shift, height >> shift, out, stride >> shift);
    out += (stride >> shift) * (height >> shift);
  }
}
