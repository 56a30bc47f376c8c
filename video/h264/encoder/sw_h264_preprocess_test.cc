// The temporal denoiser: its log table, the first picture after Init, a still picture, and planes
// too small to filter.
#include "video/h264/encoder/sw_h264_preprocess.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SwH264Denoise, LogTable) {
  const int expected[][2] = {{0, 0}, {1, 16}, {2, 25}, {3, 32}, {4, 37}, {10, 55}, {254, 127}, {255, 128}};
  for (const auto &row : expected)
    EXPECT_EQ(row[1], SwH264DenoiseLog(row[0])) << "k " << row[0];
}

// A plane with two spare rows above it, as the encoder's pictures have.
struct Plane {
  int width, height, stride;
  std::vector<uint8_t> memory;
  Plane(int w, int h) : width(w), height(h), stride(w + 8), memory((h + 4) * (w + 8), 0) {}
  uint8_t *data() { return memory.data() + 2 * stride; }
  uint8_t at(int x, int y) { return data()[y * stride + x]; }
};

TEST(SwH264Denoise, FirstPictureAndStillPicture) {
  for (const int value : {200, 10}) {
    Plane filtered(16, 12);
    std::vector<uint8_t> input(16 * 12, static_cast<uint8_t>(value));
    SwH264DenoisePlane(input.data(), filtered.data(), 16, 12, 16, filtered.stride);
    const int inner = value == 200 ? 200 : 9;
    EXPECT_EQ(inner, filtered.at(5, 5)) << value;
    EXPECT_EQ(value, filtered.at(0, 5)) << value << ": edge columns are the input";
    EXPECT_EQ(value, filtered.at(5, 11)) << value << ": edge rows are the input";
  }
  // A picture equal to the previous result comes out unchanged.
  Plane filtered(16, 12);
  std::vector<uint8_t> input(16 * 12);
  for (size_t i = 0; i < input.size(); ++i)
    input[i] = static_cast<uint8_t>((i * 37) % 251);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x)
      filtered.data()[y * filtered.stride + x] = input[y * 16 + x];
  SwH264DenoisePlane(input.data(), filtered.data(), 16, 12, 16, filtered.stride);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(input[y * 16 + x], filtered.at(x, y)) << x << ", " << y;
}

TEST(SwH264Denoise, SmallPlanesAreCopied) {
  Plane filtered(4, 4);
  std::vector<uint8_t> input(16);
  for (int i = 0; i < 16; ++i)
    input[i] = static_cast<uint8_t>(100 + i);
  SwH264DenoisePlane(input.data(), filtered.data(), 4, 4, 4, filtered.stride);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(100 + i, filtered.at(i % 4, i / 4));
}

} // namespace
