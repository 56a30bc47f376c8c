// Arrival transits of received pictures on a simulated two-leg path, for the tests of the render
// base: each leg adds a random delay, and a few pictures come later still (behind a large picture
// in the sender's queue, or reordered on the way).
#ifndef VIDEO_ENGINE_TEST_PICTURE_TRANSITS_H_
#define VIDEO_ENGINE_TEST_PICTURE_TRANSITS_H_

#include <cstdint>
#include <random>
#include <vector>

namespace webrtc {

struct PathJitter {
  int32_t floor_ms;
  int32_t per_leg_ms; // each of the two legs adds 0..this, uniformly
  int late_percent;   // of the pictures, this many in a hundred come
  int32_t late_by_ms; // this much later
};

// `count` transits in ms; the same seed gives the same series.
inline std::vector<int32_t> PictureTransits(const PathJitter &path, int count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<int32_t> transits;
  for (int i = 0; i < count; ++i) {
    int32_t transit = path.floor_ms;
    for (int leg = 0; leg < 2; ++leg)
      transit += static_cast<int32_t>(random() % (path.per_leg_ms + 1));
    if (static_cast<int>(random() % 100) < path.late_percent)
      transit += path.late_by_ms;
    transits.push_back(transit);
  }
  return transits;
}

} // namespace webrtc

#endif // VIDEO_ENGINE_TEST_PICTURE_TRANSITS_H_
