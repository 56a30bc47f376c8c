// Motion search on known translations: full samples at speed 9 and above, quarter samples below,
// the window at picture corners, a still scene coded as skipped macroblocks only, and a fast pan
// whose stored pictures predict two pictures back.
#include "video/h264/encoder/sw_h264_motion_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "video/h264/decoder/test_streams.h"
#include "video/h264/encoder/encoder_test_support.h"

namespace {

constexpr int kSize = 96; // a 64x64 picture with 16-sample margins
constexpr int kMargin = 16;

std::vector<uint8_t> Texture() {
  std::vector<uint8_t> plane(kSize * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      plane[y * kSize + x] =
          static_cast<uint8_t>((x * 13 + y * 7 + ((x / 5) ^ (y / 3)) * 29 + (x * y) % 17) & 255);
  return plane;
}

struct Search {
  std::vector<uint8_t> reference = Texture();
  alignas(16) uint8_t source[256];
  alignas(16) uint8_t blocks[4][256];
  int32_t window[4];
  int32_t refine[4] = {-40, -40, 64 * 4 - 24, 64 * 4 - 24};
  const int32_t bounds[4] = {-56, -56, 64 * 4 - 8, 64 * 4 - 8};

  // The 16x16 block of the macroblock at (mx, my) (macroblock units) moved by `vector`.
  void MakeSource(int mx, int my, uint32_t vector) {
    SwH264PredictLumaAt(MacroblockReference(mx, my), kSize, vector, 16, 16, source);
  }
  const uint8_t *MacroblockReference(int mx, int my) const {
    return reference.data() + (kMargin + 16 * my) * kSize + kMargin + 16 * mx;
  }
  uint32_t Find(int mx, int my, uint32_t start, int speed) {
    SwH264SearchRequest r = {};
    r.reference = MacroblockReference(mx, my);
    r.stride = kSize;
    r.source16 = source;
    r.w = r.h = 16;
    r.predictor = 0;
    r.origin_x = 64 * mx;
    r.origin_y = 64 * my;
    r.qp = 26;
    r.speed = speed;
    int32_t xy[2] = {r.origin_x + MvX(start), r.origin_y + MvY(start)};
    SwH264ClampSearchWindow(xy, window, bounds, r.origin_y, 252);
    r.window = window;
    r.refine_bounds = refine;
    uint32_t v = PackMv(xy[0] - r.origin_x, xy[1] - r.origin_y);
    const uint8_t *prediction = nullptr;
    SwH264SearchPartition(r, &v, SwH264IntegerCost(r, v), blocks, &prediction);
    EXPECT_NE(nullptr, prediction);
    return v;
  }
};

TEST(SwH264MotionSearch, FindsFullSampleTranslations) {
  const int moves[][2] = {{8, 0}, {-8, 4}, {12, -8}, {0, 0}, {-4, -12}};
  for (const auto &move : moves) {
    Search search;
    const uint32_t truth = PackMv(move[0], move[1]);
    search.MakeSource(1, 1, truth);
    for (const int speed : {9, 10})
      EXPECT_EQ(truth, search.Find(1, 1, 0, speed)) << move[0] << ", " << move[1];
  }
}

TEST(SwH264MotionSearch, FindsQuarterSampleTranslations) {
  const int moves[][2] = {{9, 0}, {-6, 5}, {3, -2}, {10, 7}, {1, 1}};
  for (const auto &move : moves) {
    Search search;
    const uint32_t truth = PackMv(move[0], move[1]);
    search.MakeSource(1, 1, truth);
    EXPECT_EQ(truth, search.Find(1, 1, 0, 5)) << move[0] << ", " << move[1];
    // At speed 9 the result stays on full samples.
    const uint32_t full = search.Find(1, 1, 0, 9);
    EXPECT_EQ(0, MvX(full) & 3);
    EXPECT_EQ(0, MvY(full) & 3);
  }
}

TEST(SwH264MotionSearch, StaysInsideTheWindowAtCorners) {
  for (const int corner : {0, 3}) {
    Search search;
    // A source the reference cannot match: the search runs to the window's edge.
    memset(search.source, corner == 0 ? 0 : 255, sizeof(search.source));
    const uint32_t v =
        search.Find(corner, corner, corner == 0 ? PackMv(-200, -200) : PackMv(200, 200), 5);
    const int32_t x = 64 * corner + MvX(v), y = 64 * corner + MvY(v);
    EXPECT_GE(x, search.bounds[0]);
    EXPECT_GE(y, search.bounds[1]);
    EXPECT_LE(x, search.bounds[2]);
    EXPECT_LE(y, search.bounds[3]);
  }
}

TEST(SwH264MotionSearch, StillSceneIsAllSkipped) {
  // A smooth picture shown three times.
  std::vector<uint8_t> still;
  for (int frame = 0; frame < 3; ++frame) {
    for (int y = 0; y < 144; ++y)
      for (int x = 0; x < 176; ++x)
        still.push_back(static_cast<uint8_t>(40 + x / 2 + y / 3));
    still.insert(still.end(), 2 * 88 * 72, 128);
  }
  SwH264EncoderConfig config = {};
  config.width = 176;
  config.height = 144;
  config.layer_count = 1;
  TestEncoder encoder(config);
  SwH264FrameParams params = {};
  params.speed = 5;
  params.target_bytes = 3000;
  ASSERT_EQ(0, encoder.Encode(still, 0, params));
  ASSERT_EQ(0, encoder.Encode(still, 1, params));
  ASSERT_EQ(0, encoder.Encode(still, 2, params));
  // One slice header and one skip run of 99 macroblocks.
  EXPECT_LT(encoder.last_output().size(), 16u);
  EXPECT_TRUE(DecodeWithOurs(encoder.stream()).frames == encoder.reconstruction());
}

// A field of 4 x 4 sample cells of random grey under a three-tap blur, wrapping around, seen
// through a CIF window that moves (dx, dy) samples per picture.
std::vector<uint8_t> Pan(int pictures, int dx, int dy) {
  constexpr int kW = 352, kH = 288;
  std::vector<uint8_t> cells(kW / 4 * (kH / 4));
  uint32_t seed = 12345;
  for (uint8_t &cell : cells) {
    seed = seed * 1103515245u + 12345u;
    cell = static_cast<uint8_t>(seed >> 24);
  }
  auto field = [&](int x, int y) {
    x = ((x % kW) + kW) % kW;
    y = ((y % kH) + kH) % kH;
    return static_cast<int>(cells[static_cast<size_t>(y / 4 * (kW / 4) + x / 4)]);
  };
  std::vector<uint8_t> clip;
  for (int f = 0; f < pictures; ++f) {
    const int ox = dx * f, oy = dy * f;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        clip.push_back(static_cast<uint8_t>(
            (field(x + ox - 1, y + oy) + 2 * field(x + ox, y + oy) + field(x + ox + 1, y + oy)) /
            4));
    clip.insert(clip.end(), kW * kH / 2, 128);
  }
  return clip;
}

// The mean bytes of the stored pictures from the eighth on, coded at QP 30: every picture
// stored, or every second one left unstored so that the stored ones predict two pictures back.
double StoredPictureBytes(const std::vector<uint8_t> &clip, int pictures, bool alternate,
                          int slices) {
  SwH264EncoderConfig config = {};
  config.width = 352;
  config.height = 288;
  config.layer_count = 1;
  const SlicePool pool(slices, &config);
  double bytes = 0;
  int counted = 0;
  {
    TestEncoder encoder(config);
    SwH264FrameParams params = {};
    params.speed = 3;
    params.qp_min = params.qp_max = 30;
    params.target_bytes = 4000;
    for (int i = 0; i < pictures; ++i) {
      const bool stored = !alternate || i % 2 == 0;
      params.frame_type = i == 0 ? kSwH264FrameIdr : kSwH264FrameExplicit;
      params.ref_slot = 0;
      params.store_slot = stored ? 0 : -1;
      if (encoder.Encode(clip, i, params) != 0) {
        counted = 0;
        break;
      }
      if (stored && i >= 8) {
        bytes += static_cast<double>(encoder.last_output().size());
        ++counted;
      }
    }
  }
  return counted ? bytes / counted : 0;
}

TEST(SwH264MotionSearch, PicturesTwiceAsFarOffCostAtMostTwice) {
  // With whole-sample motion a picture codes little more than the strip that comes in at the
  // edge, so twice the distance costs at most twice what (7, 3) costs: a pan of (14, 6) samples
  // one picture back, and one of (7, 3) whose stored pictures predict two back. The start vectors
  // have to follow the reference's distance, also where slices code the picture.
  const std::vector<uint8_t> slow = Pan(40, 7, 3), fast = Pan(20, 14, 6);
  for (int slices : {1, 3}) {
    const double near = StoredPictureBytes(slow, 40, false, slices);
    ASSERT_GT(near, 0);
    EXPECT_LT(StoredPictureBytes(fast, 20, false, slices), 2 * near) << slices << " slices";
    EXPECT_LT(StoredPictureBytes(slow, 40, true, slices), 2 * near) << slices << " slices";
  }
}

// The bytes of an intra key frame kept in long-term slot 1 and of picture `distance`, predicted
// from it, at QP 30 over a CIF clip whose pictures between predict from the last stored one:
// every picture stored, or every second one left unstored.
std::pair<size_t, size_t> KeyAndFarPictureBytes(const std::vector<uint8_t> &clip, int distance,
                                                bool alternate, int slices) {
  SwH264EncoderConfig config = {};
  config.width = 352;
  config.height = 288;
  config.layer_count = 1;
  config.long_term_slots = 1;
  const SlicePool pool(slices, &config);
  std::pair<size_t, size_t> bytes = {0, 0};
  {
    TestEncoder encoder(config);
    SwH264FrameParams params = {};
    params.speed = 3;
    params.qp_min = params.qp_max = 30;
    params.target_bytes = 4000;
    params.frame_type = kSwH264FrameExplicit;
    params.ref_slot = -1;
    params.store_slot = 1;
    bool coded = encoder.Encode(clip, 0, params) == 0;
    bytes.first = encoder.last_output().size();
    params.ref_slot = 0;
    for (int i = 1; i < distance && coded; ++i) {
      params.store_slot = alternate && i % 2 == 1 ? -1 : 0;
      coded = encoder.Encode(clip, i, params) == 0;
    }
    params.ref_slot = 1;
    params.store_slot = 0;
    coded = coded && encoder.Encode(clip, distance, params) == 0;
    bytes.second = encoder.last_output().size();
    // Vectors beyond the lowest level's range are plain H.264 to a peer's decoder.
    if (!coded || !(DecodeWithFfmpeg(encoder.stream()) == encoder.reconstruction()))
      bytes = {0, 0};
  }
  return bytes;
}

TEST(SwH264MotionSearch, PictureFromAFarLongTermSlotFollowsASteadyScroll) {
  // A picture predicted from the key frame far back in long-term slot 1 (a reference refresh)
  // finds most of itself where the steady scroll took it, beyond the 64 rows of the lowest level
  // (inside the 128 of the stream's), and codes little more than what came in since: 90 rows of
  // 288 for the pan, 76 for ffmpeg's cellauto. Searched around the neighbours' vectors such a
  // picture cost more than the intra key (pan 30550 against 23074 bytes); from the two running
  // vectors taken to the distance, which settle either side of the true motion, up to 0.66 of it.
  // With slices and with the pictures between alternately unstored too.
  const struct {
    const char *name;
    std::vector<uint8_t> clip;
    int distance;
    double most; // of the key's bytes
  } cases[] = {
      {"pan of 3 rows", Pan(31, 0, 3), 30, 0.5},
      {"cellauto", MakeLavfiVideo("cellauto=random_seed=1", 352, 288, 77), 76, 0.4},
  };
  for (const auto &c : cases) {
    ASSERT_FALSE(c.clip.empty()) << c.name << ": no clip (ffmpeg made no lavfi sequence)";
    for (bool alternate : {false, true})
      for (int slices : {1, 3}) {
        const auto [key, far] = KeyAndFarPictureBytes(c.clip, c.distance, alternate, slices);
        const std::string name = std::string(c.name) + (alternate ? ", alternating, " : ", ") +
                                 std::to_string(slices) + " slices";
        ASSERT_GT(key, 0u) << name << ": not coded or not decoded alike";
        EXPECT_LT(static_cast<double>(far), c.most * static_cast<double>(key))
            << name << ": key " << key << " bytes";
      }
  }
}

} // namespace
