// Bit-exactness against ffmpeg's decoder (a black box) on baseline streams that x264 makes from a
// synthetic moving picture at test time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "video/h264/decoder/sw_h264_decoder.h"

namespace {

bool HaveTool(const char *name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<uint8_t> ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A textured picture that pans and zooms a little per frame, with a moving bright block, so that
// motion search finds fractional vectors, and some noise for residuals.
std::vector<uint8_t> MakeSource(int width, int height, int frames) {
  std::vector<uint8_t> yuv;
  uint32_t seed = 12345;
  for (int t = 0; t < frames; ++t) {
    auto sample = [&](int x, int y, int plane) {
      const int fx = x * 4 + t * (plane ? 3 : 6);
      const int fy = y * 4 + t * (plane ? 2 : 3);
      int v = ((fx * 7 + fy * 3) / 8 + ((fx / 24 + fy / 20) % 2) * 60 + (fx * fy / 512) % 40) & 255;
      seed = seed * 1103515245u + 12345u;
      v += static_cast<int>((seed >> 16) % 9) - 4;
      const int bx = (t * 5) % (width > 40 ? width - 32 : 1);
      if (!plane && x >= bx && x < bx + 32 && y >= height / 3 && y < height / 3 + 24)
        v = 235;
      return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        yuv.push_back(sample(x, y, 0));
    for (int p = 1; p <= 2; ++p)
      for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x)
          yuv.push_back(sample(x * 2, y * 2, p));
  }
  return yuv;
}

// Decodes a whole byte stream; returns the cropped pictures one after another.
std::vector<uint8_t> DecodeAll(std::vector<uint8_t> stream, int *pictures) {
  SwH264DecoderInstance *decoder = nullptr;
  EXPECT_EQ(SwH264DecoderInit(&decoder, 0, 0), 0);
  std::vector<uint8_t> out;
  *pictures = 0;
  auto drain = [&](int flush) {
    SwH264OutputPicture picture;
    SwH264StreamInfo info;
    while (SwH264DecoderNextPicture(decoder, &picture, flush) == 2) {
      flush = 0;
      ASSERT_EQ(SwH264DecoderGetInfo(decoder, &info), 0);
      const uint32_t left = info.cropped ? info.cropLeft : 0;
      const uint32_t top = info.cropped ? info.cropTop : 0;
      const uint32_t w = info.cropped ? info.cropWidth : info.width;
      const uint32_t h = info.cropped ? info.cropHeight : info.height;
      const uint8_t *luma = picture.planes;
      const uint8_t *cb = luma + info.width * info.height;
      const uint8_t *cr = cb + info.width * info.height / 4;
      for (uint32_t y = 0; y < h; ++y)
        out.insert(out.end(), luma + (top + y) * info.width + left,
                   luma + (top + y) * info.width + left + w);
      for (const uint8_t *plane : {cb, cr})
        for (uint32_t y = 0; y < h / 2; ++y)
          out.insert(out.end(), plane + (top / 2 + y) * (info.width / 2) + left / 2,
                     plane + (top / 2 + y) * (info.width / 2) + left / 2 + w / 2);
      ++*pictures;
    }
  };
  SwH264DecodeInput input = {stream.data(), static_cast<uint32_t>(stream.size()), 0, 0};
  while (input.size > 0) {
    SwH264DecodeOutput output = {nullptr};
    const int32_t result = SwH264DecoderDecode(decoder, &input, &output);
    EXPECT_GE(result, 1);
    if (result < 1)
      break;
    drain(0);
    input.size -= static_cast<uint32_t>(output.next - input.data);
    input.data = output.next;
    ++input.pictureId;
  }
  drain(1);
  SwH264DecoderRelease(decoder);
  return out;
}

// Which macroblocks of a frame's luma differ, as a text picture.
std::string MismatchMap(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int width,
                        int height, size_t frame) {
  std::string map = "\n";
  const size_t base = frame * width * height * 3 / 2;
  for (int my = 0; my < (height + 15) / 16; ++my) {
    for (int mx = 0; mx < (width + 15) / 16; ++mx) {
      bool same = true;
      for (int y = my * 16; y < my * 16 + 16 && y < height; ++y)
        for (int x = mx * 16; x < mx * 16 + 16 && x < width; ++x)
          same &= a[base + y * width + x] == b[base + y * width + x];
      map += same ? '.' : 'X';
    }
    map += '\n';
  }
  return map;
}

struct InteropCase {
  const char *name;
  int width;
  int height;
  int frames;
  const char *x264Options;
};

class SwH264DecoderInteropTest : public testing::TestWithParam<InteropCase> {};

TEST_P(SwH264DecoderInteropTest, MatchesFfmpegBitExactly) {
  if (!HaveTool("x264") || !HaveTool("ffmpeg"))
    GTEST_SKIP() << "x264 or ffmpeg missing (Debian packages x264, ffmpeg)";
  const InteropCase &c = GetParam();
  char dirTemplate[] = "/tmp/h264_interop_XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  {
    std::ofstream source(dir + "/in.yuv", std::ios::binary);
    const std::vector<uint8_t> yuv = MakeSource(c.width, c.height, c.frames);
    source.write(reinterpret_cast<const char *>(yuv.data()),
                 static_cast<std::streamsize>(yuv.size()));
  }
  const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
  const std::string encode = "x264 --quiet --profile baseline --threads 1 --demuxer raw "
                             "--input-csp i420 --input-res " +
                             size + " --fps 25 " + c.x264Options + " -o " + dir + "/out.264 " +
                             dir + "/in.yuv >/dev/null 2>&1";
  ASSERT_EQ(std::system(encode.c_str()), 0) << encode;
  const std::string decode = "ffmpeg -nostdin -v error -threads 1 -i " + dir +
                             "/out.264 -f rawvideo -pix_fmt yuv420p -y " + dir + "/ref.yuv";
  ASSERT_EQ(std::system(decode.c_str()), 0) << decode;
  const std::vector<uint8_t> reference = ReadFile(dir + "/ref.yuv");
  int pictures = 0;
  const std::vector<uint8_t> ours = DecodeAll(ReadFile(dir + "/out.264"), &pictures);
  std::system(("rm -rf " + dir).c_str());
  const size_t frameBytes = size_t(c.width) * c.height * 3 / 2;
  EXPECT_EQ(pictures, c.frames) << c.name;
  ASSERT_EQ(reference.size(), frameBytes * c.frames) << c.name;
  for (size_t i = 0; i < reference.size() && i < ours.size(); ++i)
    if (reference[i] != ours[i]) {
      const size_t frame = i / frameBytes, offset = i % frameBytes;
      const size_t lumaBytes = size_t(c.width) * c.height;
      const char *plane = offset < lumaBytes ? "Y" : offset < lumaBytes * 5 / 4 ? "Cb" : "Cr";
      const size_t inPlane = offset < lumaBytes ? offset : (offset - lumaBytes) % (lumaBytes / 4);
      const size_t stride = offset < lumaBytes ? c.width : c.width / 2;
      FAIL() << c.name << ": frame " << frame << " plane " << plane << " x " << inPlane % stride
             << " y " << inPlane / stride << ": ffmpeg " << int{reference[i]} << ", ours "
             << int{ours[i]} << MismatchMap(reference, ours, c.width, c.height, frame);
    }
  EXPECT_EQ(ours.size(), reference.size()) << c.name;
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
};

INSTANTIATE_TEST_SUITE_P(X264Streams, SwH264DecoderInteropTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<InteropCase> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
