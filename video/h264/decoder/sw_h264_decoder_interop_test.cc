// Bit-exactness against ffmpeg's decoder (a black box) on baseline streams that x264 makes from a
// synthetic moving picture at test time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "video/h264/decoder/test_streams.h"

namespace {

// Which macroblocks of a frame's luma differ, as a text picture.
std::string MismatchMap(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int width,
                        int height, size_t frame) {
  // The leading newline puts the first map row on its own line below the failure text.
  std::string map = "\n";
  // Offset of the frame's luma when frames lie back to back at one and a half bytes per pixel:
  // frame 2 at 176x144 starts at byte 76032.
  const size_t base = frame * width * height * 3 / 2;
  // Rounding up keeps partial macroblocks at the right and bottom: 350x286 gives 22 columns and 18
  // rows.
  for (int my = 0; my < (height + 15) / 16; ++my) {
    for (int mx = 0; mx < (width + 15) / 16; ++mx) {
      bool same = true;
      // The extra bounds clip partial blocks. At width 350 the last column compares x 336 to 349
      // and doesn't run into the next row.
      for (int y = my * 16; y < my * 16 + 16 && y < height; ++y)
        for (int x = mx * 16; x < mx * 16 + 16 && x < width; ++x)
          same &= a[base + y * width + x] == b[base + y * width + x];
      map += same ? '.' : 'X';
    }
    map += '\n';
  }
  return map;
}

// One encode and compare run. Width and height must be even, since the plane arithmetic takes each
// chroma plane as half the luma size both ways.
struct InteropCase {
  // Also becomes the gtest name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char *name;
  int width;
  int height;
  int frames;
  const char *x264Options;
};

class SwH264DecoderInteropTest : public testing::TestWithParam<InteropCase> {};

TEST_P(SwH264DecoderInteropTest, MatchesFfmpegBitExactly) {
  // Without the tools the case is reported as skipped, not failed.
  if (!HaveStreamTools())
    GTEST_SKIP() << "x264 or ffmpeg missing (Debian packages x264, ffmpeg)";
  const InteropCase &c = GetParam();
  const std::vector<uint8_t> stream = EncodeWithX264(MakeSourceVideo(c.width, c.height, c.frames),
                                                     c.width, c.height, c.x264Options);
  ASSERT_FALSE(stream.empty()) << c.name;
  const std::vector<uint8_t> reference = DecodeWithFfmpeg(stream);
  // Both modes must reproduce the one reference decode.
  for (bool unitPerCall : {false, true}) {
    const DecodedStream ours = DecodeWithOurs(stream, unitPerCall);
    const std::string name = std::string(c.name) + (unitPerCall ? " (unit per call)" : "");
    const size_t frameBytes = size_t(c.width) * c.height * 3 / 2;
    EXPECT_EQ(ours.pictures, c.frames) << name;
    // Checked apart from the pixels, so concealment fails the test even where the output happens
    // to match.
    EXPECT_EQ(ours.concealedMbs, 0u) << name;
    // The size checks are fatal because the loop below indexes both buffers up to the reference
    // size.
    ASSERT_EQ(reference.size(), frameBytes * c.frames) << name;
    ASSERT_EQ(ours.frames.size(), reference.size()) << name;
    for (size_t i = 0; i < reference.size(); ++i)
      if (reference[i] != ours.frames[i]) {
        const size_t frame = i / frameBytes, offset = i % frameBytes;
        const size_t lumaBytes = size_t(c.width) * c.height;
        // Planes follow in the order Y, Cb, Cr. At 176x144, offset 32000 is past 25344 * 5 / 4 =
        // 31680, so it is Cr; inPlane is 6656 % 6336 = 320, and stride 88 gives x 56, y 3.
        const char *plane = offset < lumaBytes ? "Y" : offset < lumaBytes * 5 / 4 ? "Cb" : "Cr";
        const size_t inPlane = offset < lumaBytes ? offset : (offset - lumaBytes) % (lumaBytes / 4);
        const size_t stride = offset < lumaBytes ? c.width : c.width / 2;
        // FAIL returns from the test, so only the first differing byte is reported. The map covers
        // luma alone and can be all dots when just chroma differs.
        FAIL() << name << ": frame " << frame << " plane " << plane << " x " << inPlane % stride
               << " y " << inPlane / stride << ": ffmpeg " << int{reference[i]} << ", ours "
               << int{ours.frames[i]}
               << MismatchMap(reference, ours.frames, c.width, c.height, frame);
      }
  }
}

const InteropCase kCases[] = {
    {"Intra", 176, 144, 6, "--keyint 1 --qp 26"},
    {"IntraNoDeblock", 176, 144, 2, "--keyint 1 --qp 26 --no-deblock"},
    {"Intra16x16Only", 176, 144, 2, "--keyint 1 --qp 26 --partitions none"},
    {"Default", 176, 144, 30, "--qp 26"},
    {"FiveReferences", 176, 144, 30, "--qp 24 --ref 5"},
    {"FourSlices", 176, 144, 20, "--qp 28 --slices 4 --ref 2"},
    {"IntraRefresh", 176, 144, 30, "--qp 26 --intra-refresh --keyint 10"},
    {"Qp1", 176, 144, 8, "--qp 1"},
    {"Qp51", 176, 144, 12, "--qp 51"},
    {"Qp10to40Bitrate", 176, 144, 20, "--bitrate 150 --qpmin 10 --qpmax 40"},
    {"AllPartitions", 176, 144, 20, "--qp 22 --partitions all --subme 7"},
    {"CroppedCif", 350, 286, 12, "--qp 30 --ref 3"},
    {"ShortGops", 176, 144, 30, "--qp 26 --keyint 7 --min-keyint 1"},
    {"DeblockOffsets", 176, 144, 12, "--qp 32 --deblock 3:-2"},
    {"ChromaQpOffset", 176, 144, 12, "--qp 30 --chroma-qp-offset 5"},
    {"FourReferencesNoMixedRefs", 176, 144, 12, "--qp 26 --weightp 0 --ref 4 --no-mixed-refs"},
    // QPs that change from macroblock to macroblock: edges between them filter at the average.
    {"QpVariesAcrossEdges", 176, 144, 12,
     "--crf 30 --aq-mode 2 --aq-strength 2 --chroma-qp-offset 3"},
};

INSTANTIATE_TEST_SUITE_P(X264Streams, SwH264DecoderInteropTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<InteropCase> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
