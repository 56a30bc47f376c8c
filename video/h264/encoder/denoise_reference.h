// The temporal denoiser written plainly, sample by sample: the reference its tests and its
// benchmark hold the encoder's filter against. Any thread.
#ifndef VIDEO_H264_ENCODER_DENOISE_REFERENCE_H_
#define VIDEO_H264_ENCODER_DENOISE_REFERENCE_H_

#include <cstdint>
#include <vector>

// The filtered plane (width x height, packed) of `input` against `previous`, the previous result
// (packed, zero before the first picture): inner samples blended, edge samples copied.
std::vector<uint8_t> DenoiseReference(const std::vector<uint8_t> &input, int input_stride,
                                      const std::vector<uint8_t> &previous, int width, int height);

#endif // VIDEO_H264_ENCODER_DENOISE_REFERENCE_H_
