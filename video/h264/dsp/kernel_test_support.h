// Sample buffers and random fillers shared by the kernel tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "video/h264/dsp/kernel_selector.h"
#include "video/h264/dsp/processor_info.h"

namespace h264_test {

// A plane of samples whose first byte starts a 64-byte line, so that offsets name line offsets.
class AlignedPlane {
public:
  AlignedPlane(int width, int height, int step)
      : width_(width), height_(height), step_(step),
        storage_(static_cast<size_t>(step) * height + 64) {
    const auto address = reinterpret_cast<uintptr_t>(storage_.data());
    // Skips to the next multiple of 64: an address with remainder 16 moves by 48. The outer
    // remainder turns 64 into 0 for an address already aligned; the 64 spare bytes cover the
    // largest skip, 63.
    begin_ = storage_.data() + ((64 - address % 64) % 64);
  }
  // Builds its own storage first, since a memberwise copy would leave begin_ pointing into the
  // other plane. Bytes between width and step are not copied.
  AlignedPlane(const AlignedPlane &other) : AlignedPlane(other.width_, other.height_, other.step_) {
    for (int y = 0; y < height_; ++y)
      std::memcpy(At(0, y), other.At(0, y), width_);
  }
  AlignedPlane &operator=(const AlignedPlane &) = delete;
  uint8_t *At(int x, int y) { return begin_ + static_cast<ptrdiff_t>(y) * step_ + x; }
  const uint8_t *At(int x, int y) const { return begin_ + static_cast<ptrdiff_t>(y) * step_ + x; }
  int step() const { return step_; }
  int width() const { return width_; }
  int height() const { return height_; }
  void Fill(uint8_t value) {
    for (int y = 0; y < height_; ++y)
      std::memset(At(0, y), value, width_);
  }
  // Calls the generator in raster order, so one with state, such as a random source, fills equal
  // planes equally.
  template <typename Generator> void FillWith(Generator next) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        *At(x, y) = static_cast<uint8_t>(next(x, y));
  }
  // Ignores the bytes past width; both planes must have the same width and height.
  bool SameSamples(const AlignedPlane &other) const {
    for (int y = 0; y < height_; ++y)
      if (std::memcmp(At(0, y), other.At(0, y), width_) != 0)
        return false;
    return true;
  }

private:
  int width_, height_, step_;
  std::vector<uint8_t> storage_;
  uint8_t *begin_;
};

// The levels whose kernels this processor can run.
inline std::vector<int32_t> RunnableLevels() {
  // Computes the word afresh instead of reading the cache, which a selection by type may have
  // filled with a table word.
  const int32_t highest = LevelForFeatures(ComputeFeatureWord()).level;
  std::vector<int32_t> levels;
  for (int32_t level = 0; level <= highest; ++level)
    levels.push_back(level);
  return levels;
}

} // namespace h264_test
