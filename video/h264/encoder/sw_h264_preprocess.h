// Picture pre-processing before coding: the temporal denoiser, which blends each sample with the
// previous filtered picture unless the sample or its neighbourhood changed. Encoder thread.
#ifndef VIDEO_H264_ENCODER_SW_H264_PREPROCESS_H_
#define VIDEO_H264_ENCODER_SW_H264_PREPROCESS_H_

#include <cstdint>

// floor(16 * log2(k + 1)) for k 0..255.
int32_t SwH264DenoiseLog(int32_t k);

// Filters `input` against `filtered`, which holds the previous result (zero before the first
// picture) and receives this one. Planes below 5 x 5 samples are copied. `filtered` needs two
// rows of room above its first row (the margin of the encoder's pictures), used for row copies.
void SwH264DenoisePlane(const uint8_t *input, uint8_t *filtered, int32_t width, int32_t height,
                        int32_t input_stride, int32_t filtered_stride);

// Bilinear resampling (12-bit fixed point) of a source plane into dst_width x dst_height, then
// the rows continued with their last sample up to dst_stride and the last row repeated down to
// dst_padded_height.
void SwH264ScalePlane(uint8_t *dst, int32_t dst_stride, int32_t dst_padded_height,
                      const uint8_t *src, int32_t src_stride, int32_t src_height,
                      int32_t dst_width, int32_t dst_height, int32_t src_width,
                      int32_t src_rows);

#endif // VIDEO_H264_ENCODER_SW_H264_PREPROCESS_H_
