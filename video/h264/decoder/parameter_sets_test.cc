/*
 * Builds sequence parameter sets bit by bit and checks which ones DecodeSeqParamSet accepts.
 * SpsFields describes a valid baseline set, a test changes the fields it cares about, and
 * ComposeSps turns the result into bytes. Every test then skips the header byte, parses with
 * either the default or a tighter limit, and frees the arrays whatever the outcome. The composer
 * must write fields in the order the parser reads them, so a change to one side needs the other.
 */
#include "video/h264/decoder/parameter_sets.h"

#include <gtest/gtest.h>

#include <vector>

#include "video/h264/decoder/bitstream_composer.h"

namespace {

// The defaults describe a set that parses: 22 x 18 = 396 macroblocks, well inside the 1620 of
// level_idc 30. Crop values count pairs of luma samples.
struct SpsFields {
  uint32_t profileIdc = 66;
  uint32_t levelIdc = 30;
  uint32_t spsId = 0;
  uint32_t numRefFrames = 1;
  uint32_t widthMbs = 22;
  uint32_t heightMbs = 18;
  bool crop = false;
  uint32_t cropRight = 0;
  uint32_t cropBottom = 0;
  // Profile 83 only: chroma_format_idc, bit_depth_luma_minus8, bit_depth_chroma_minus8,
  // qpprime_y_zero_transform_bypass_flag and seq_scaling_matrix_present_flag.
  uint32_t scalableFields[5] = {1, 0, 0, 0, 0};
};

// Writes the unit header byte first, so callers have to read 8 bits before parsing. No
// emulation-prevention bytes are removed in these tests; the bytes go straight to the reader.
std::vector<uint8_t> ComposeSps(const SpsFields &f) {
  BitstreamComposer c;
  c.U(8, 0x67);
  c.U(8, f.profileIdc);
  c.U(8, 0);
  c.U(8, f.levelIdc);
  c.Ue(f.spsId);
  if (f.profileIdc == 83) {
    for (int i = 0; i < 3; ++i)
      c.Ue(f.scalableFields[i]);
    c.U(1, f.scalableFields[3]);
    c.U(1, f.scalableFields[4]);
  }
  c.Ue(0); // log2_max_frame_num_minus4
  // Type 2 is the shortest choice, as no further POC fields follow it.
  c.Ue(2); // pic_order_cnt_type
  c.Ue(f.numRefFrames);
  c.U(1, 0);
  // Sizes are coded less one, so a width or height of 0 in SpsFields would wrap.
  c.Ue(f.widthMbs - 1);
  c.Ue(f.heightMbs - 1);
  c.U(1, 1); // frame_mbs_only_flag
  c.U(1, 1);
  c.U(1, f.crop);
  if (f.crop) {
    c.Ue(0);
    c.Ue(f.cropRight);
    c.Ue(0);
    c.Ue(f.cropBottom);
  }
  c.U(1, 0); // vui_parameters_present_flag
  if (f.profileIdc == 83) {
    c.U(1, 1); // inter_layer_deblocking_filter_control_present_flag
    // One write of nine zeros stands for the seven short fields the parser reads and drops.
    c.U(9, 0); // the spatial scalability and chroma phase fields
  }
  c.Trailing();
  return c.Bytes();
}

TEST(ParameterSetsTest, SequenceParameterSetLimits) {
  struct Case {
    const char *name;
    SpsFields fields;
    uint32_t result;
  };
  // Returns the default fields with one change applied, so a case shows only what sets it apart.
  auto with = [](auto change) {
    SpsFields f;
    change(f);
    return f;
  };
  const Case cases[] = {
      {"baseline CIF", SpsFields{}, 0},
      {"cropped to 350x286", with([](SpsFields &f) {
         f.crop = true;
         f.cropRight = 5;
         f.cropBottom = 1;
       }),
       0},
      {"crop covering the width", with([](SpsFields &f) {
         f.crop = true;
         // 176 units equal the full width of 22 macroblocks at 8 units each, the smallest crop
         // that leaves nothing.
         f.cropRight = 176;
       }),
       1},
      {"high profile fields not parsed", with([](SpsFields &f) { f.profileIdc = 100; }), 1},
      {"sps id 32", with([](SpsFields &f) { f.spsId = 32; }), 1},
      {"17 reference frames", with([](SpsFields &f) { f.numRefFrames = 17; }), 1},
      {"frame size at the cap", with([](SpsFields &f) {
         // 256 x 144 = 36864 macroblocks, exactly the frame limit. The level allows 5 such frames,
         // and 5 x 36864 = 184320 meets the buffer limit exactly as well.
         f.widthMbs = 256;
         f.heightMbs = 144;
         f.levelIdc = 51;
       }),
       0},
      {"one macroblock beyond the cap", with([](SpsFields &f) {
         // 365 x 101 = 36865, while both sides stay below 512, so it is the frame limit that
         // refuses the set.
         f.widthMbs = 365;
         f.heightMbs = 101;
         f.levelIdc = 51;
       }),
       1},
      {"buffer beyond the cap", with([](SpsFields &f) {
         f.widthMbs = 256;
         f.heightMbs = 144;
         f.levelIdc = 51;
         // Six reference frames raise the buffer above the 5 the level allows, and 6 x 36864 =
         // 221184 exceeds 184320.
         f.numRefFrames = 6;
       }),
       1},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> bytes = ComposeSps(c.fields);
    RbspReader reader;
    ResetReader(&reader, bytes.data(), static_cast<uint32_t>(bytes.size()));
    ReadBits(&reader, 8);
    SequenceParameterSet sps;
    EXPECT_EQ(DecodeSeqParamSet(&reader, &sps, &kDefaultDecoderLimits), c.result) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(sps.widthMbs, c.fields.widthMbs) << c.name;
      EXPECT_EQ(sps.heightMbs, c.fields.heightMbs) << c.name;
      // The buffer may be larger than the reference count, because the level usually allows more
      // frames.
      EXPECT_GE(sps.dpbSize, c.fields.numRefFrames) << c.name;
    }
    // Runs for refused sets too; the parser has cleared the record by then, so the pointers are
    // null or owned.
    FreeSeqParamSetArrays(&sps);
  }
}

TEST(ParameterSetsTest, SmallerCapRefusesWhatTheDefaultAllows) {
  std::vector<uint8_t> bytes = ComposeSps(SpsFields{});
  // One macroblock less than the default picture needs, with the buffer limit unchanged, so the
  // refusal can only come from the frame size.
  const DecoderLimits limits = {22 * 18 - 1, 184320};
  RbspReader reader;
  ResetReader(&reader, bytes.data(), static_cast<uint32_t>(bytes.size()));
  ReadBits(&reader, 8);
  SequenceParameterSet sps;
  EXPECT_EQ(DecodeSeqParamSet(&reader, &sps, &limits), 1u);
  FreeSeqParamSetArrays(&sps);
}

TEST(ParameterSetsTest, ProfilesWithToolsOutsideTheDecodedSubsetAreRefused) {
  // Profiles whose SPS carries chroma_format_idc and the fields after it (7.3.2.1.1): refused,
  // since those fields select tools this decoder lacks, but for profile 83 with 4:2:0 8-bit
  // pictures and neither transform bypass nor scaling matrices.
  struct Case {
    uint32_t profileIdc;
    uint32_t scalableFields[5];
    uint32_t result;
  };
  // ComposeSps writes the five extra values for profile 83 alone. For the other refused profiles
  // the stream is otherwise a valid baseline set, so profile_idc by itself decides.
  const Case cases[] = {
      {100, {1, 0, 0, 0, 0}, 1}, {110, {1, 0, 0, 0, 0}, 1}, {122, {1, 0, 0, 0, 0}, 1},
      {244, {1, 0, 0, 0, 0}, 1}, {44, {1, 0, 0, 0, 0}, 1},  {86, {1, 0, 0, 0, 0}, 1},
      {118, {1, 0, 0, 0, 0}, 1}, {128, {1, 0, 0, 0, 0}, 1}, {138, {1, 0, 0, 0, 0}, 1},
      {139, {1, 0, 0, 0, 0}, 1}, {134, {1, 0, 0, 0, 0}, 1}, {135, {1, 0, 0, 0, 0}, 1},
      {66, {1, 0, 0, 0, 0}, 0},  {83, {1, 0, 0, 0, 0}, 0},  {83, {0, 0, 0, 0, 0}, 1},
      {83, {3, 0, 0, 0, 0}, 1},  {83, {1, 2, 0, 0, 0}, 1},  {83, {1, 0, 2, 0, 0}, 1},
      {83, {1, 0, 0, 1, 0}, 1},  {83, {1, 0, 0, 0, 1}, 1},
  };
  for (const Case &c : cases) {
    SpsFields fields;
    fields.profileIdc = c.profileIdc;
    for (int i = 0; i < 5; ++i)
      fields.scalableFields[i] = c.scalableFields[i];
    std::vector<uint8_t> bytes = ComposeSps(fields);
    RbspReader reader;
    ResetReader(&reader, bytes.data(), static_cast<uint32_t>(bytes.size()));
    ReadBits(&reader, 8);
    SequenceParameterSet sps;
    EXPECT_EQ(DecodeSeqParamSet(&reader, &sps, &kDefaultDecoderLimits), c.result)
        << "profile " << c.profileIdc << ", fields " << c.scalableFields[0]
        << c.scalableFields[1] << c.scalableFields[2] << c.scalableFields[3]
        << c.scalableFields[4];
    if (c.result == 0) {
      EXPECT_EQ(sps.widthMbs, fields.widthMbs) << "profile " << c.profileIdc;
      // The flag sits near the end of a profile 83 set, so reading it as 1 also shows that the
      // earlier fields were consumed at the right length. Other profiles leave it at the cleared
      // 0.
      EXPECT_EQ(sps.interLayerDeblockingControl, c.profileIdc == 83 ? 1u : 0u);
    }
    FreeSeqParamSetArrays(&sps);
  }
}

} // namespace
