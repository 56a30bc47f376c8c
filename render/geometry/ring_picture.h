// The visual effect's ring picture: a ring is born every period and grows and changes colour by
// its age through the effect's tables (one entry per 20 ms). Pure; runs on the drawing thread.
#ifndef RENDER_GEOMETRY_RING_PICTURE_H_
#define RENDER_GEOMETRY_RING_PICTURE_H_

#include <cstdint>
#include <vector>

namespace webrtc {

struct RingParameters {
  uint32_t period_ms = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  // Entries in use; the tables may hold fewer, and no entry past either table is read.
  uint32_t table_length = 0;
  std::vector<uint32_t> colours; // 0xRRGGBBAA
  std::vector<float> scales;
};

constexpr uint32_t kRingTableStepMs = 20;

// A width x height RGBA picture (4 bytes a pixel, rows top down) of the rings alive `elapsed_ms`
// after the effect started, symmetric about both centre lines.
std::vector<uint8_t> RenderRingPicture(const RingParameters &rings, int32_t elapsed_ms);

} // namespace webrtc

#endif // RENDER_GEOMETRY_RING_PICTURE_H_
