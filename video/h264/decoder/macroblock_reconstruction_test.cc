#include "video/h264/decoder/macroblock_reconstruction.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "video/h264/decoder/deblocking.h"

namespace {

// A base-mode macroblock takes its prediction from the picture, not from a reference: its record
// must not keep the motion of whatever macroblock that record held before, because inter
// neighbours predict vectors from it.
TEST(MacroblockReconstructionTest, BaseModeRecordHoldsNoReferenceOrMotion) {
  std::vector<uint8_t> picture(2 * 384, 77);
  static const uint8_t reference[16] = {0};
  MacroblockRecord records[2];
  memset(records, 0, sizeof(records));
  LinkMbNeighbours(records, 2, 2);
  for (MacroblockRecord &r : records) {
    r.sliceId = 1;
    for (int i = 0; i < 4; ++i) {
      r.refIdx[i] = 0;
      r.refPicture[i] = reference; // left over from an earlier inter picture
    }
  }
  records[1].mbTypeCode = kMbP16x16;
  ParsedMacroblock parsed;
  memset(&parsed, 0, sizeof(parsed));
  parsed.mbTypeCode = kMbBaseMode;
  CurrentPicture current = {picture.data(), 2, 1, nullptr, nullptr, nullptr, 0, 0};
  BlockBuffer buffer;
  int32_t qp = 30;
  ASSERT_EQ(ReconstructMacroblock(&records[0], &parsed, &current, nullptr, &qp, 0, 0, &buffer), 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(records[0].refIdx[i], -1);
    EXPECT_EQ(records[0].refPicture[i], nullptr);
  }
  for (uint32_t mv : records[0].mv)
    EXPECT_EQ(mv, 0u);
  // The samples stay as the picture had them (no residual).
  EXPECT_EQ(std::vector<uint8_t>(picture.begin(), picture.end()), std::vector<uint8_t>(768, 77));
  // The inter neighbour's left edge meets a base-mode macroblock: 4, as at an intra one.
  uint8_t bs[32];
  ComputeBoundaryStrengths(&records[1], bs, kFilterLeft);
  for (int s = 0; s < 4; ++s)
    EXPECT_EQ(bs[s], 4) << s;
}

} // namespace
