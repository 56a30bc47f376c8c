#include "video/capture/desktop/desktop_capturer_differ_wrapper.h"

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace webrtc {
namespace {

// Hands out frames of a chosen size whose pixels the test sets.
class ScriptedCapturer : public DesktopCapturer {
public:
  void Start(Callback *callback) override { callback_ = callback; }
  void CaptureFrame() override {
    auto frame = std::make_unique<BasicDesktopFrame>(size);
    std::memcpy(frame->data(), pixels.data(), pixels.size());
    frame->mutable_updated_region()->SetRect(DesktopRect::MakeSize(size));
    frame->set_capture_time_ms(5);
    frame->set_capturer_id(0x20494447);
    callback_->OnCaptureResult(Result::SUCCESS, std::move(frame));
  }
  void Resize(int width, int height) {
    size = DesktopSize(width, height);
    pixels.assign(static_cast<size_t>(width * height * 4), 0);
  }
  void Touch(int x, int y) { pixels[static_cast<size_t>((y * size.width() + x) * 4)] ^= 0x5A; }
  DesktopSize size;
  std::vector<uint8_t> pixels;

private:
  Callback *callback_ = nullptr;
};

class Keeper : public DesktopCapturer::Callback {
public:
  void OnCaptureResult(DesktopCapturer::Result, std::unique_ptr<DesktopFrame> frame) override {
    last = std::move(frame);
  }
  std::unique_ptr<DesktopFrame> last;
};

std::vector<std::vector<int>> Rects(const DesktopFrame &frame) {
  std::vector<std::vector<int>> out;
  for (const DesktopRect &r : frame.updated_region().Rectangles())
    out.push_back({r.left(), r.top(), r.right(), r.bottom()});
  return out;
}

TEST(DesktopCapturerDifferWrapperTest, ReportsExactlyTheChangedBlocks) {
  struct Case {
    const char *name;
    int width, height;
    std::vector<std::pair<int, int>> touched;
    std::vector<std::vector<int>> expected;
  } cases[] = {
      {"nothing changed", 128, 96, {}, {}},
      {"one pixel", 128, 96, {{33, 70}}, {{32, 64, 64, 96}}},
      {"narrow last block", 100, 40, {{99, 0}}, {{96, 0, 100, 32}}},
      {"blocks 0, 1 and 3",
       128,
       32,
       {{0, 0}, {40, 5}, {127, 31}},
       {{0, 0, 64, 32}, {96, 0, 128, 32}}},
      {"short last block row", 64, 70, {{10, 69}}, {{0, 64, 32, 70}}},
      {"a run reaching the last block", 96, 32, {{35, 0}, {70, 0}}, {{32, 0, 96, 32}}},
  };
  for (const Case &c : cases) {
    auto scripted = std::make_unique<ScriptedCapturer>();
    ScriptedCapturer *capturer = scripted.get();
    capturer->Resize(c.width, c.height);
    DesktopCapturerDifferWrapper wrapper(std::move(scripted));
    Keeper keeper;
    wrapper.Start(&keeper);
    wrapper.CaptureFrame();
    ASSERT_TRUE(keeper.last) << c.name;
    EXPECT_EQ((std::vector<std::vector<int>>{{0, 0, c.width, c.height}}), Rects(*keeper.last))
        << c.name << ": the first frame changed everywhere";
    for (const auto &[x, y] : c.touched)
      capturer->Touch(x, y);
    wrapper.CaptureFrame();
    EXPECT_EQ(c.expected, Rects(*keeper.last)) << c.name;
    EXPECT_EQ(0x20494447u, keeper.last->capturer_id()) << c.name;
    EXPECT_GE(keeper.last->capture_time_ms(), 5) << c.name;
  }
}

TEST(DesktopCapturerDifferWrapperTest, ASizeChangeReportsTheWholeFrame) {
  auto scripted = std::make_unique<ScriptedCapturer>();
  ScriptedCapturer *capturer = scripted.get();
  capturer->Resize(64, 64);
  DesktopCapturerDifferWrapper wrapper(std::move(scripted));
  Keeper keeper;
  wrapper.Start(&keeper);
  wrapper.CaptureFrame();
  capturer->Resize(96, 64);
  wrapper.CaptureFrame();
  EXPECT_EQ((std::vector<std::vector<int>>{{0, 0, 96, 64}}), Rects(*keeper.last));
  wrapper.CaptureFrame();
  EXPECT_TRUE(Rects(*keeper.last).empty());
}

TEST(DesktopCapturerDifferWrapperTest, VectorAndPlainRowTestsAgree) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 2000; ++trial) {
    const int bytes = trial % 2 ? 128 : 4 * (1 + static_cast<int>(random() % 32));
    std::vector<uint8_t> a(128), b(128);
    for (auto &byte : a)
      byte = static_cast<uint8_t>(random());
    b = a;
    if (trial % 3 != 0)
      b[random() % static_cast<unsigned>(bytes)] ^= static_cast<uint8_t>(1 + random() % 255);
    EXPECT_EQ(DesktopCapturerDifferWrapper::RowsDiffer(a.data(), b.data(), bytes, false),
              DesktopCapturerDifferWrapper::RowsDiffer(a.data(), b.data(), bytes, true))
        << "trial " << trial;
  }
}

} // namespace
} // namespace webrtc
