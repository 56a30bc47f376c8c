// The virtual camera's moving picture: colour quarters that differ from each other (so a
// mirrored or upside-down picture shows), a bar that moves with every frame, and the frame number
// as 16 large black-or-white blocks along the top, big enough to survive lossy coding. Pure
// functions, any thread.
#ifndef PLATFORM_VIDEO_SOURCE_MOVING_PATTERN_H_
#define PLATFORM_VIDEO_SOURCE_MOVING_PATTERN_H_

#include <cstdint>

namespace video_source {

struct I420Planes {
  uint8_t *y = nullptr;
  uint8_t *u = nullptr;
  uint8_t *v = nullptr;
  int y_stride = 0;
  int uv_stride = 0;
};

// Smallest picture that carries the frame number readably.
constexpr int kPatternMinWidth = 64;
constexpr int kPatternMinHeight = 32;

// Draws frame `frame_number` (its low 16 bits) into an I420 picture of width x height.
void DrawTestPattern(uint32_t frame_number, int width, int height, const I420Planes &picture);

// The frame number carried by a picture's luma plane, or -1 when the blocks are not readable
// (too small, or not a test-pattern picture).
int ReadPatternFrameNumber(const uint8_t *y, int y_stride, int width, int height);

// Mean colour of each quarter as (Y, U, V) in the order top-left, top-right, bottom-left,
// bottom-right, below the number band; what the pattern draws there.
struct QuarterColour {
  uint8_t y, u, v;
};
extern const QuarterColour kPatternQuarters[4];

} // namespace video_source

#endif // PLATFORM_VIDEO_SOURCE_MOVING_PATTERN_H_
