#include "video/capture/desktop/mouse_cursor.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "video/capture/desktop/desktop_and_cursor_composer.h"

namespace webrtc {
namespace {

constexpr uint32_t W = 0x00FFFFFF; // white mask pixel: transparent or inverting
constexpr uint32_t B = 0x00000000;

uint32_t PixelOf(const DesktopFrame &frame, int x, int y) {
  uint32_t pixel;
  std::memcpy(&pixel, frame.GetFrameDataAtPos(DesktopVector(x, y)), 4);
  return pixel;
}

TEST(MouseCursorTest, ImagesComeOutPremultipliedWithTheMaskRules) {
  struct Case {
    const char *name;
    std::vector<uint32_t> mask;
    std::vector<uint32_t> colour;
    int width, mask_height;
    std::vector<uint32_t> expected; // as little-endian words: 0xAARRGGBB
  } cases[] = {
      {"monochrome inverting pixel gets a white outline",
       {W, W, W, W, W, W, W, W, W, B, B, B, B, W, B, B, B, B},
       {},
       3,
       6,
       {0, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0}},
      {"monochrome opaque pixels keep their colour",
       {B, W, B, W, 0x00112233, 0, 0, 0},
       {},
       2,
       4,
       {0xFF112233, 0, 0xFF000000, 0}},
      {"colour without alpha takes the mask",
       {B, W},
       {0x00336699, 0x00FFFFFF},
       2,
       1,
       {0xFF336699, 0xFF000000}},
      {"colour with alpha is premultiplied",
       {B, B},
       {0x80FF0000, 0x00FFFFFF},
       2,
       1,
       {0x80800000, 0}},
  };
  for (const Case &c : cases) {
    std::unique_ptr<MouseCursor> cursor =
        BuildMouseCursor(c.mask, c.colour, c.width, c.mask_height, DesktopVector(1, 1));
    ASSERT_TRUE(cursor) << c.name;
    const DesktopFrame &image = *cursor->image();
    ASSERT_EQ(static_cast<int>(c.expected.size()), image.size().width() * image.size().height())
        << c.name;
    for (int i = 0; i < static_cast<int>(c.expected.size()); ++i)
      EXPECT_EQ(c.expected[i], PixelOf(image, i % c.width, i / c.width))
          << c.name << " pixel " << i;
    EXPECT_TRUE(cursor->hotspot().equals(DesktopVector(1, 1)));
  }
  EXPECT_FALSE(BuildMouseCursor({B}, {}, 1, 1, DesktopVector()));
  EXPECT_FALSE(BuildMouseCursor({B, B}, {B}, 1, 2, DesktopVector()));
  EXPECT_FALSE(BuildMouseCursor({}, {}, 0, 0, DesktopVector()));
}

class CursorOnFrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    shared_ = SharedDesktopFrame::Wrap(std::make_unique<BasicDesktopFrame>(DesktopSize(8, 6)));
    for (int i = 0; i < 8 * 6 * 4; ++i)
      shared_->data()[i] = static_cast<uint8_t>(i * 7);
    before_.assign(shared_->data(), shared_->data() + 8 * 6 * 4);
    // A 3x3 cursor: opaque red, with a half-transparent centre.
    std::vector<uint32_t> colour(9, 0xFFFF0000);
    colour[4] = 0x80000000 | 0x00404040;
    cursor_ = BuildMouseCursor(std::vector<uint32_t>(9, 0), colour, 3, 3, DesktopVector(1, 1));
  }
  std::unique_ptr<SharedDesktopFrame> shared_;
  std::vector<uint8_t> before_;
  std::unique_ptr<MouseCursor> cursor_;
};

TEST_F(CursorOnFrameTest, ThePointerIsClippedDrawnAndRestored) {
  struct Case {
    const char *name;
    DesktopVector position;
    std::vector<std::pair<int, int>> drawn;
  } cases[] = {
      {"inside", {3, 3}, {{2, 2}, {4, 4}}},
      {"clipped at the top left", {0, 0}, {{0, 0}, {1, 1}}},
      {"clipped at the bottom right", {7, 5}, {{6, 4}, {7, 5}}},
      {"wholly outside", {20, 20}, {}},
  };
  for (const Case &c : cases) {
    {
      DesktopFrameWithCursor frame(shared_->Share(), *cursor_, c.position);
      EXPECT_EQ(shared_->data(), frame.data());
      for (const auto &[x, y] : c.drawn) {
        const uint8_t *pixel = frame.GetFrameDataAtPos(DesktopVector(x, y));
        const bool centre = x == c.position.x && y == c.position.y;
        if (!centre) {
          EXPECT_EQ(0, pixel[0]) << c.name;
          EXPECT_EQ(255, pixel[2]) << c.name;
        }
      }
      const uint8_t *centre = frame.GetFrameDataAtPos(c.position);
      if (!c.drawn.empty()) {
        const size_t offset = static_cast<size_t>((c.position.y * 8 + c.position.x) * 4);
        // Half the background plus the premultiplied 0x40 * 128 / 255.
        EXPECT_EQ(static_cast<uint8_t>(before_[offset] * 127 / 255 + 32), centre[0]) << c.name;
        EXPECT_EQ(before_[offset + 3], centre[3]) << c.name;
      }
    }
    EXPECT_EQ(0, std::memcmp(before_.data(), shared_->data(), before_.size())) << c.name;
  }
}

} // namespace
} // namespace webrtc
