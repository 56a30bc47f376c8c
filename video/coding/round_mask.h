// Rounds the corners of a 32-bit picture by scaling the alpha (fourth) byte of each pixel, with
// a soft edge. Stateless; any thread.
#ifndef VIDEO_CODING_ROUND_MASK_H_
#define VIDEO_CODING_ROUND_MASK_H_

#include <cstdint>

namespace webrtc {

// Corners of `radius` pixels; the `soft` pixels inside the edge fade by exp(-falloff x (d^2 -
// (radius - soft)^2)). False for null pixels or a width, height or radius below 1.
bool ApplyRoundMask(uint8_t *pixels, int width, int height, int radius, int soft, double falloff);

} // namespace webrtc

#endif // VIDEO_CODING_ROUND_MASK_H_
