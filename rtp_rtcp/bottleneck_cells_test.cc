// Every vector width of the bank's step against the cell-by-cell step: the same queues, peaks,
// means, variances, ratios and best cell, bit for bit, for bank sizes around each width.
#include "rtp_rtcp/bottleneck_cells.h"

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace webrtc {
namespace bottleneck_cells {
namespace {

struct Bank {
  explicit Bank(int count) : floats(5 * static_cast<size_t>(count)) {
    float *at = floats.data();
    cells = {at, at + count, at + 2 * count, at + 3 * count, at + 4 * count, count};
  }
  std::vector<float> floats;
  Cells cells;
};

TEST(BottleneckCellsTest, EveryWidthStepsLikeTheSingleCells) {
  const std::vector<VectorStep> steps = VectorSteps();
  ASSERT_EQ(steps.back().width, 1);
  for (const VectorStep &vector : steps) {
    for (int count : {3, 4, 5, 6, 17, 18, 19, 20, 21, 200, 4000}) {
      Bank ours(count), single(count);
      std::mt19937 random(static_cast<uint32_t>(count));
      for (int packet = 0; packet < 400; ++packet) {
        // Spacings around and across zero, held-back packets, delays that leave some cells'
        // means at zero (their queues are handed down) and others positive.
        const PacketStep step = {static_cast<float>(static_cast<int>(random() % 40) - 8),
                                 8.0f * static_cast<float>(100 + random() % 1300),
                                 static_cast<float>(random() % 300),
                                 random() % 5 == 0 ? 0.0f : kLearningRate};
        BestCell best = {kMaxVariance, count - 1}, expected = best;
        StepAll(ours.cells, vector, step, &best);
        StepAll(single.cells, steps.back(), step, &expected);
        ASSERT_EQ(best.index, expected.index)
            << "width " << vector.width << ", " << count << " cells, packet " << packet;
        ASSERT_EQ(std::memcmp(ours.floats.data(), single.floats.data(),
                              ours.floats.size() * sizeof(float)),
                  0)
            << "width " << vector.width << ", " << count << " cells, packet " << packet;
      }
    }
  }
}

} // namespace
} // namespace bottleneck_cells
} // namespace webrtc
