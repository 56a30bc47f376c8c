// The temporal denoiser: its log table, the first picture after Init, a still picture, planes
// too small to filter, and runs of pictures against a plain per-sample filter.
#include "video/h264/encoder/sw_h264_preprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "video/h264/encoder/denoise_reference.h"

namespace {

TEST(SwH264Denoise, LogTable) {
  const int expected[][2] = {{0, 0},  {1, 16},  {2, 25},    {3, 32},
                             {4, 37}, {10, 55}, {254, 127}, {255, 128}};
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

enum class Content { kNoise, kSmallNoise, kExtremes, kPan, kSpikes };

// Picture n of a sequence: full-range noise, a still texture with a little noise (where the
// blend weights are neither 0 nor full), samples of only 0 and 255, a texture moving by one
// sample a picture, or a still texture with lone samples of any value (every temporal difference
// at full spatial weight).
uint8_t Sample(Content content, int x, int y, int n, uint32_t *random) {
  *random = *random * 1664525u + 1013904223u;
  const int noise = static_cast<int>(*random >> 24);
  const int texture = (x * 37 + y * 91 + (x * y) % 29) % 256;
  switch (content) {
  case Content::kNoise:
    return static_cast<uint8_t>(noise);
  case Content::kSmallNoise:
    return static_cast<uint8_t>(std::min(255, std::max(0, texture + noise % 9 - 4)));
  case Content::kExtremes:
    return noise & 1 ? 255 : 0;
  case Content::kPan:
    return static_cast<uint8_t>((texture + n * 37 + (x + n) * 13) % 256);
  case Content::kSpikes:
    return static_cast<uint8_t>(x % 3 == 1 && y % 2 == 1 ? noise : texture);
  }
  return 0;
}

TEST(SwH264Denoise, PicturesMatchThePlainFilter) {
  struct Case {
    const char *name;
    int width, height, input_padding, filtered_padding;
    Content content;
  };
  const Case cases[] = {
      {"5x5, the smallest filtered", 5, 5, 0, 0, Content::kNoise},
      {"9 wide, no full group of eight", 9, 6, 3, 1, Content::kSmallNoise},
      {"10 wide, one group", 10, 7, 0, 5, Content::kNoise},
      {"17 wide, two groups and a sample", 17, 9, 7, 0, Content::kSmallNoise},
      {"odd width and stride", 23, 13, 5, 9, Content::kExtremes},
      {"chroma of CIF", 176, 16, 0, 32, Content::kSmallNoise},
      {"moving texture", 71, 11, 1, 3, Content::kPan},
      {"noise, wide", 130, 8, 14, 2, Content::kNoise},
      {"lone samples", 97, 33, 3, 0, Content::kSpikes},
  };
  for (const Case &c : cases) {
    const int input_stride = c.width + c.input_padding;
    Plane filtered(c.width, c.height);
    filtered.stride = c.width + c.filtered_padding + 8;
    filtered.memory.assign((c.height + 4) * filtered.stride, 0);
    std::vector<uint8_t> previous(static_cast<size_t>(c.width) * c.height, 0);
    uint32_t random = 12345;
    for (int n = 0; n < 6; ++n) {
      std::vector<uint8_t> input(static_cast<size_t>(input_stride) * c.height, 0xAA);
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
          input[y * input_stride + x] = Sample(c.content, x, y, n, &random);
      const std::vector<uint8_t> expected =
          DenoiseReference(input, input_stride, previous, c.width, c.height);
      SwH264DenoisePlane(input.data(), filtered.data(), c.width, c.height, input_stride,
                         filtered.stride);
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
          ASSERT_EQ(expected[y * c.width + x], filtered.at(x, y))
              << c.name << ", picture " << n << ", sample " << x << ", " << y;
      previous = expected;
    }
  }
}

} // namespace
