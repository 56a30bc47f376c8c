// Inspection of an encoder for its tests: the reconstruction of the last coded picture, which
// with copy_input 1 lives in the encoder's own pictures. Encoder thread.
#ifndef VIDEO_H264_ENCODER_SW_H264_ENCODER_INSPECT_H_
#define VIDEO_H264_ENCODER_SW_H264_ENCODER_INSPECT_H_

#include <cstdint>

// Writes the last coded picture's reconstruction, cropped to the configured size, as I420.
void SwH264EncoderReconstruction(const void *persistent, uint8_t *i420);
// The same for one layer of a two-layer encoder: 0 the base layer (at its half size), 1 the
// enhancement layer.
void SwH264EncoderLayerReconstruction(const void *persistent, int32_t layer_index, uint8_t *i420);

#endif // VIDEO_H264_ENCODER_SW_H264_ENCODER_INSPECT_H_
