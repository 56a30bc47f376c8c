// Streams no encoder at hand produces, written syntax element by syntax element: I_PCM and
// residual-free intra macroblocks at QP 0, skipped P pictures that copy the reference the list
// modification or a long-term index picks, picture order count types 0 and 1 with output
// reordering, frame_num gaps and slice groups. The expected pictures follow from the standard's
// rules; where ffmpeg decodes the stream too, its output must be the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "video/h264/decoder/bitstream_composer.h"
#include "video/h264/decoder/sw_h264_decoder.h"
#include "video/h264/decoder/test_streams.h"

namespace {

constexpr uint32_t kWidthMbs = 4;
constexpr uint32_t kHeightMbs = 3;
constexpr uint32_t kMbs = kWidthMbs * kHeightMbs;
constexpr size_t kFrameBytes = kMbs * 384;

struct SpsOptions {
  uint32_t id = 0;
  uint32_t pocType = 2;
  uint32_t numRefFrames = 4;
  bool gapsAllowed = false;
  uint32_t cropRight = 0;  // in chroma samples
  uint32_t cropBottom = 0; // in chroma samples
  // The VUI fields written: aspect_ratio_idc (none when absent), sar, and the colour fields.
  int aspectRatioIdc = -1;
  uint32_t sarWidth = 0;
  uint32_t sarHeight = 0;
  bool fullRange = false;
  int matrixCoefficients = -1;
};

std::vector<uint8_t> Sps(const SpsOptions &o) {
  BitstreamComposer c;
  c.U(8, 66);
  c.U(8, 0);
  c.U(8, 30);
  c.Ue(o.id);
  c.Ue(0); // MaxFrameNum 16
  c.Ue(o.pocType);
  if (o.pocType == 0) {
    c.Ue(2); // MaxPicOrderCntLsb 64
  } else if (o.pocType == 1) {
    c.U(1, 0); // delta_pic_order_always_zero_flag
    c.Se(-1);  // offset_for_non_ref_pic
    c.Se(0);   // offset_for_top_to_bottom_field
    c.Ue(1);   // num_ref_frames_in_pic_order_cnt_cycle
    c.Se(4);   // offset_for_ref_frame[0]
  }
  c.Ue(o.numRefFrames);
  c.U(1, o.gapsAllowed);
  c.Ue(kWidthMbs - 1);
  c.Ue(kHeightMbs - 1);
  c.U(1, 1);
  c.U(1, 1);
  const bool crop = o.cropRight || o.cropBottom;
  c.U(1, crop);
  if (crop) {
    c.Ue(0);
    c.Ue(o.cropRight);
    c.Ue(0);
    c.Ue(o.cropBottom);
  }
  const bool vui = o.aspectRatioIdc >= 0 || o.fullRange || o.matrixCoefficients >= 0;
  c.U(1, vui);
  if (vui) {
    c.U(1, o.aspectRatioIdc >= 0);
    if (o.aspectRatioIdc >= 0) {
      c.U(8, static_cast<uint32_t>(o.aspectRatioIdc));
      if (o.aspectRatioIdc == 255) {
        c.U(16, o.sarWidth);
        c.U(16, o.sarHeight);
      }
    }
    c.U(1, 0); // overscan_info_present_flag
    const bool signal = o.fullRange || o.matrixCoefficients >= 0;
    c.U(1, signal);
    if (signal) {
      c.U(3, 5);
      c.U(1, o.fullRange);
      c.U(1, o.matrixCoefficients >= 0);
      if (o.matrixCoefficients >= 0) {
        c.U(8, 1);
        c.U(8, 1);
        c.U(8, static_cast<uint32_t>(o.matrixCoefficients));
      }
    }
    c.U(1, 0); // chroma_loc_info_present_flag
    c.U(1, 0); // timing_info_present_flag
    c.U(1, 0); // nal_hrd_parameters_present_flag
    c.U(1, 0); // vcl_hrd_parameters_present_flag
    c.U(1, 0); // pic_struct_present_flag
    c.U(1, 0); // bitstream_restriction_flag
  }
  c.Trailing();
  return BitstreamComposer::Nal(3, 7, c.Bytes());
}

// One slice group, or the groups that `groups` writes (num_slice_groups_minus1 onwards).
std::vector<uint8_t> Pps(int32_t picInitQpMinus26,
                         const std::function<void(BitstreamComposer &)> &groups = nullptr,
                         uint32_t ppsId = 0, uint32_t spsId = 0) {
  BitstreamComposer c;
  c.Ue(ppsId);
  c.Ue(spsId);
  c.U(1, 0);
  c.U(1, 0);
  if (groups)
    groups(c);
  else
    c.Ue(0);
  c.Ue(0); // num_ref_idx_l0_default_active_minus1
  c.Ue(0);
  c.U(1, 0);
  c.U(2, 0);
  c.Se(picInitQpMinus26);
  c.Se(0);
  c.Se(0);
  c.U(1, 1); // deblocking_filter_control_present_flag
  c.U(1, 0);
  c.U(1, 0);
  c.Trailing();
  return BitstreamComposer::Nal(3, 8, c.Bytes());
}

struct SliceOptions {
  uint32_t ppsId = 0;
  bool idr = false;
  bool p = false;
  uint32_t refIdc = 1;
  uint32_t firstMb = 0;
  uint32_t frameNum = 0;
  uint32_t idrPicId = 0;
  uint32_t pocType = 2;
  uint32_t pocLsb = 0;
  int32_t deltaPoc0 = 0;
  uint32_t numRefIdxActive = 0; // 0 keeps the PPS default
  // modification_of_pic_nums_idc and its value, in order; op 3 is added.
  std::vector<std::pair<uint32_t, uint32_t>> modifications;
  // memory_management_control_operation with its values; op 0 is added.
  std::vector<std::vector<uint32_t>> marking;
  bool adaptiveMarking = false; // set by a non-empty marking too
  int32_t qpDelta = 0;
  bool deblock = false;
  bool noOutputOfPriorPics = false;
  int32_t alphaOffsetDiv2 = 0; // with deblock
};

void SliceHeader(BitstreamComposer *c, const SliceOptions &o) {
  c->Ue(o.firstMb);
  c->Ue(o.p ? 5 : 7);
  c->Ue(o.ppsId);
  c->U(4, o.frameNum);
  if (o.idr)
    c->Ue(o.idrPicId);
  if (o.pocType == 0)
    c->U(6, o.pocLsb);
  else if (o.pocType == 1)
    c->Se(o.deltaPoc0);
  if (o.p) {
    c->U(1, o.numRefIdxActive != 0);
    if (o.numRefIdxActive)
      c->Ue(o.numRefIdxActive - 1);
    c->U(1, !o.modifications.empty());
    if (!o.modifications.empty()) {
      for (const auto &m : o.modifications) {
        c->Ue(m.first);
        c->Ue(m.second);
      }
      c->Ue(3);
    }
  }
  if (o.refIdc) {
    if (o.idr) {
      c->U(1, o.noOutputOfPriorPics);
      c->U(1, 0);
    } else {
      const bool adaptive = o.adaptiveMarking || !o.marking.empty();
      c->U(1, adaptive);
      if (adaptive) {
        for (const std::vector<uint32_t> &op : o.marking)
          for (uint32_t v : op)
            c->Ue(v);
        c->Ue(0);
      }
    }
  }
  c->Se(o.qpDelta);
  c->Ue(o.deblock ? 0 : 1);
  if (o.deblock) {
    c->Se(o.alphaOffsetDiv2);
    c->Se(0);
  }
}

// Deterministic picture content per seed, laid out as the decoder's planes.
std::vector<uint8_t> Content(uint32_t seed) {
  std::vector<uint8_t> frame(kFrameBytes);
  for (size_t i = 0; i < frame.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    frame[i] = static_cast<uint8_t>(seed >> 16);
  }
  return frame;
}

// The 384 samples of macroblock mb of a frame: luma rows, then Cb and Cr rows.
std::vector<uint8_t> MbSamples(const std::vector<uint8_t> &frame, uint32_t mb) {
  const uint32_t x = mb % kWidthMbs, y = mb / kWidthMbs;
  std::vector<uint8_t> out;
  for (uint32_t r = 0; r < 16; ++r)
    for (uint32_t c = 0; c < 16; ++c)
      out.push_back(frame[(y * 16 + r) * kWidthMbs * 16 + x * 16 + c]);
  for (uint32_t plane = 0; plane < 2; ++plane)
    for (uint32_t r = 0; r < 8; ++r)
      for (uint32_t c = 0; c < 8; ++c)
        out.push_back(
            frame[kMbs * 256 + plane * kMbs * 64 + (y * 8 + r) * kWidthMbs * 8 + x * 8 + c]);
  return out;
}

// mb_type I_PCM (25 in an I slice, 30 in a P slice), the alignment and the samples of
// macroblock mb of `frame`.
void PutPcmMacroblock(BitstreamComposer *c, const std::vector<uint8_t> &frame, uint32_t mb,
                      uint32_t mbType = 25) {
  c->Ue(mbType);
  while (c->BitCount() % 8)
    c->U(1, 0);
  for (uint8_t sample : MbSamples(frame, mb))
    c->U(8, sample);
}

// An I slice of I_PCM macroblocks (the listed ones, in order) carrying `frame`.
std::vector<uint8_t> PcmSlice(SliceOptions o, const std::vector<uint8_t> &frame,
                              const std::vector<uint32_t> &mbs) {
  BitstreamComposer c;
  o.firstMb = mbs.front();
  SliceHeader(&c, o);
  for (uint32_t mb : mbs)
    PutPcmMacroblock(&c, frame, mb);
  c.Trailing();
  return BitstreamComposer::Nal(o.refIdc, o.idr ? 5 : 1, c.Bytes());
}

std::vector<uint32_t> AllMbs() {
  std::vector<uint32_t> mbs;
  for (uint32_t i = 0; i < kMbs; ++i)
    mbs.push_back(i);
  return mbs;
}

// A P slice whose macroblocks are all skipped: a copy of reference index 0.
std::vector<uint8_t> SkipSlice(const SliceOptions &o) {
  BitstreamComposer c;
  SliceOptions p = o;
  p.p = true;
  SliceHeader(&c, p);
  c.Ue(kMbs);
  c.Trailing();
  return BitstreamComposer::Nal(o.refIdc, 1, c.Bytes());
}

std::vector<uint8_t> Decode(const std::vector<std::vector<uint8_t>> &units, int *pictures,
                            bool unitPerCall = false) {
  const DecodedStream decoded = DecodeWithOurs(JoinNalUnits(units), unitPerCall);
  *pictures = decoded.pictures;
  return decoded.frames;
}

std::vector<uint8_t> Frames(const std::vector<std::vector<uint8_t>> &frames) {
  std::vector<uint8_t> out;
  for (const auto &f : frames)
    out.insert(out.end(), f.begin(), f.end());
  return out;
}

void ExpectLikeFfmpeg(const std::vector<std::vector<uint8_t>> &units,
                      const std::vector<uint8_t> &ours, const char *name) {
  if (!HaveStreamTools())
    return;
  EXPECT_EQ(DecodeWithFfmpeg(JoinNalUnits(units)), ours) << name << " (ffmpeg)";
}

TEST(SwH264DecoderComposedTest, PcmPicturesComeOutAsSent) {
  const std::vector<uint8_t> a = Content(1), b = Content(2);
  SliceOptions idr;
  idr.idr = true;
  SliceOptions second;
  second.frameNum = 1;
  const std::vector<std::vector<uint8_t>> units = {Sps({}), Pps(0), PcmSlice(idr, a, AllMbs()),
                                                   PcmSlice(second, b, AllMbs())};
  int pictures = 0;
  const std::vector<uint8_t> out = Decode(units, &pictures);
  EXPECT_EQ(pictures, 2);
  EXPECT_EQ(out, Frames({a, b}));
  ExpectLikeFfmpeg(units, out, "pcm");
}

TEST(SwH264DecoderComposedTest, Intra16x16BesidePcmAtQp0AndQp40) {
  // I_PCM macroblocks in a checkerboard, the others I_16x16 (DC, vertical, horizontal, plane in
  // turn) without residual: prediction from PCM neighbours, then deblocking at the QP given.
  const std::vector<uint8_t> a = Content(3);
  for (int32_t qp : {0, 40}) {
    for (bool deblock : {false, true}) {
      SliceOptions o;
      o.idr = true;
      o.qpDelta = qp - 26;
      o.deblock = deblock;
      BitstreamComposer c;
      SliceHeader(&c, o);
      for (uint32_t mb = 0; mb < kMbs; ++mb) {
        const uint32_t x = mb % kWidthMbs, y = mb / kWidthMbs;
        if ((x + y) % 2 == 0 || mb == 0) {
          PutPcmMacroblock(&c, a, mb);
          continue;
        }
        // Modes that need an unavailable neighbour fall back to DC.
        uint32_t mode = mb % 4;
        if ((mode == 0 && y == 0) || (mode == 1 && x == 0) || (mode == 3 && (x == 0 || y == 0)))
          mode = 2;
        c.Ue(1 + mode); // I_16x16_<mode>_0_0
        c.Ue(0);        // intra_chroma_pred_mode DC
        c.Se(0);        // mb_qp_delta
        c.U(6, 3);      // Intra16x16DCLevel: TotalCoeff 0 with a PCM neighbour (nC 16)
      }
      c.Trailing();
      const std::vector<std::vector<uint8_t>> units = {Sps({}), Pps(0),
                                                       BitstreamComposer::Nal(3, 5, c.Bytes())};
      int pictures = 0;
      const std::vector<uint8_t> out = Decode(units, &pictures);
      const std::string name = "qp " + std::to_string(qp) + (deblock ? " deblocked" : "");
      EXPECT_EQ(pictures, 1) << name;
      ExpectLikeFfmpeg(units, out, name.c_str());
    }
  }
}

// Intra16x16DCLevel with one coefficient, `level`, at scan position 0, for nC 0 (9.2).
void PutSingleDcLevel(BitstreamComposer *c, int32_t level) {
  if (level == 1 || level == -1) {
    c->U(2, 1); // coeff_token: TotalCoeff 1, TrailingOnes 1
    c->U(1, level < 0);
  } else {
    c->U(6, 5); // coeff_token: TotalCoeff 1, TrailingOnes 0
    // The first level after fewer than three trailing ones is coded 2 lower; suffixLength 0.
    const uint32_t levelCode = (level > 0 ? 2 * level - 2 : -2 * level - 1) - 2;
    const uint32_t prefix = levelCode < 14 ? levelCode : levelCode < 30 ? 14 : 15;
    c->U(prefix + 1, 1);
    if (prefix == 14)
      c->U(4, levelCode - 14);
    else if (prefix == 15)
      c->U(12, levelCode - 30);
  }
  c->U(1, 1); // total_zeros 0
}

// The luma sample of an I_16x16 macroblock with DC prediction 128 and only the coefficient c at
// DC position (0, 0): 8.5.10 scales every output of the DC transform, which are all c here,
// and 8.5.12 turns each block's lone DC into (dc + 32) >> 6.
int LoneDcSample(int32_t qp, int32_t c) {
  static const int32_t kNormAdjust[6] = {10, 11, 13, 14, 16, 18};
  const int32_t levelScale = 16 * kNormAdjust[qp % 6];
  const int32_t dcY = qp >= 36 ? (c * levelScale) * (1 << (qp / 6 - 6))
                               : (c * levelScale + (1 << (5 - qp / 6))) >> (6 - qp / 6);
  const int32_t sample = 128 + ((dcY + 32) >> 6);
  return sample < 0 ? 0 : sample > 255 ? 255 : sample;
}

TEST(SwH264DecoderComposedTest, Intra16x16DcScalesAtEveryQpFromZero) {
  // One I_16x16 macroblock per slice, so that none has a neighbour to predict from, each at its
  // own slice QP with one luma DC coefficient: the small, the prefix 14 and the escape codes.
  const struct {
    int32_t qp, level;
  } cases[kMbs] = {{0, 100}, {0, -1}, {0, 2000}, {1, 300}, {5, -700}, {6, 50},
                   {35, 3},  {36, 3}, {51, -5},  {40, 1}, {26, 14},  {12, 15}};
  std::vector<std::vector<uint8_t>> units = {Sps({}), Pps(0)};
  std::vector<uint8_t> expected(kFrameBytes, 128);
  for (uint32_t mb = 0; mb < kMbs; ++mb) {
    SliceOptions o;
    o.idr = true;
    o.firstMb = mb;
    o.qpDelta = cases[mb].qp - 26;
    BitstreamComposer c;
    SliceHeader(&c, o);
    c.Ue(3); // I_16x16_2_0_0: DC prediction, no coded AC or chroma
    c.Ue(0); // intra_chroma_pred_mode DC
    c.Se(0); // mb_qp_delta
    PutSingleDcLevel(&c, cases[mb].level);
    c.Trailing();
    units.push_back(BitstreamComposer::Nal(3, 5, c.Bytes()));
    const uint32_t x = mb % kWidthMbs, y = mb / kWidthMbs;
    for (uint32_t r = 0; r < 16; ++r)
      for (uint32_t col = 0; col < 16; ++col)
        expected[(y * 16 + r) * kWidthMbs * 16 + x * 16 + col] =
            static_cast<uint8_t>(LoneDcSample(cases[mb].qp, cases[mb].level));
  }
  int pictures = 0;
  const std::vector<uint8_t> out = Decode(units, &pictures);
  EXPECT_EQ(pictures, 1);
  EXPECT_EQ(out, expected);
  ExpectLikeFfmpeg(units, out, "lone DC levels");
}

// Three I_PCM reference pictures a, b and c (frame_num 0 to 2), then `last`.
std::vector<std::vector<uint8_t>> AfterThreeReferences(const std::vector<uint8_t> &a,
                                                       const std::vector<uint8_t> &b,
                                                       const std::vector<uint8_t> &c,
                                                       std::vector<uint8_t> last) {
  SliceOptions idr;
  idr.idr = true;
  SliceOptions one;
  one.frameNum = 1;
  SliceOptions two;
  two.frameNum = 2;
  return {Sps({}),
          Pps(0),
          PcmSlice(idr, a, AllMbs()),
          PcmSlice(one, b, AllMbs()),
          PcmSlice(two, c, AllMbs()),
          std::move(last)};
}

TEST(SwH264DecoderComposedTest, SkippedPicturesCopyTheChosenReference) {
  const std::vector<uint8_t> a = Content(4), b = Content(5), c = Content(6);
  struct Case {
    const char *name;
    SliceOptions skip;
    std::vector<uint8_t> expected;
  };
  auto skip = [](uint32_t frameNum, std::vector<std::pair<uint32_t, uint32_t>> modifications) {
    SliceOptions o;
    o.frameNum = frameNum;
    o.numRefIdxActive = static_cast<uint32_t>(modifications.size() > 1 ? modifications.size() : 0);
    o.modifications = std::move(modifications);
    return o;
  };
  const Case cases[] = {
      {"initial list: the latest picture", skip(3, {}), c},
      {"abs_diff_pic_num 3 back: the IDR picture", skip(3, {{0, 2}}), a},
      {"two back, then one forward", skip(3, {{0, 1}, {1, 0}}), b},
  };
  for (const Case &k : cases) {
    const std::vector<std::vector<uint8_t>> units =
        AfterThreeReferences(a, b, c, SkipSlice(k.skip));
    int pictures = 0;
    const std::vector<uint8_t> out = Decode(units, &pictures);
    EXPECT_EQ(pictures, 4) << k.name;
    EXPECT_EQ(out, Frames({a, b, c, k.expected})) << k.name;
    ExpectLikeFfmpeg(units, out, k.name);
  }
}

// P_8x8 macroblocks: four sub_mb_types, ref_idx te(v) for three active references, the motion
// vector differences of every sub-partition, and no residual. Macroblock 0 has zero differences
// and no outside neighbour, so each of its 8x8 quarters is a copy of the reference its ref_idx
// names; the others carry pseudo-random fractional vectors.
constexpr uint32_t kSubPartitions[4] = {1, 2, 2, 4}; // 8x8, 8x4, 4x8, 4x4
constexpr uint32_t kMb0SubTypes[4] = {3, 1, 2, 0};
constexpr uint32_t kMb0Refs[4] = {0, 1, 2, 1};

std::vector<uint8_t> SubPartitionSlice(SliceOptions o) {
  BitstreamComposer c;
  o.p = true;
  o.numRefIdxActive = 3;
  SliceHeader(&c, o);
  uint32_t seed = 77;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  for (uint32_t mb = 0; mb < kMbs; ++mb) {
    c.Ue(0); // mb_skip_run
    c.Ue(3); // P_8x8
    uint32_t types[4], refs[4];
    for (int k = 0; k < 4; ++k) {
      types[k] = mb == 0 ? kMb0SubTypes[k] : next(4);
      refs[k] = mb == 0 ? kMb0Refs[k] : next(3);
      c.Ue(types[k]);
    }
    for (uint32_t ref : refs)
      c.Ue(ref);
    for (uint32_t type : types)
      for (uint32_t part = 0; part < kSubPartitions[type]; ++part) {
        c.Se(mb == 0 ? 0 : static_cast<int32_t>(next(25)) - 12);
        c.Se(mb == 0 ? 0 : static_cast<int32_t>(next(25)) - 12);
      }
    c.Ue(0); // coded_block_pattern 0
  }
  c.Trailing();
  return BitstreamComposer::Nal(o.refIdc, 1, c.Bytes());
}

// Macroblock 0's samples with each 8x8 quarter (4x4 in chroma) taken from its own frame.
std::vector<uint8_t> QuartersOfMb0(const std::vector<uint8_t> *quarterFrames[4]) {
  std::vector<uint8_t> out(384);
  for (int q = 0; q < 4; ++q) {
    const std::vector<uint8_t> from = MbSamples(*quarterFrames[q], 0);
    const int x0 = (q % 2) * 8, y0 = (q / 2) * 8;
    for (int r = 0; r < 8; ++r)
      for (int col = 0; col < 8; ++col)
        out[(y0 + r) * 16 + x0 + col] = from[(y0 + r) * 16 + x0 + col];
    for (int plane = 0; plane < 2; ++plane)
      for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) {
          const int at = 256 + plane * 64 + (y0 / 2 + r) * 8 + x0 / 2 + col;
          out[at] = from[at];
        }
  }
  return out;
}

TEST(SwH264DecoderComposedTest, SubPartitionsPickTheirReferencesFromTheModifiedList) {
  const std::vector<uint8_t> a = Content(21), b = Content(22), c = Content(23);
  struct Case {
    const char *name;
    std::vector<std::pair<uint32_t, uint32_t>> modifications;
    bool deblock;
    const std::vector<uint8_t> *list[3]; // the reference list the slice should build
  };
  const Case cases[] = {
      {"initial list", {}, false, {&c, &b, &a}},
      {"B moved to the front", {{0, 1}}, false, {&b, &c, &a}},
      {"A, then C moved to the front", {{0, 2}, {1, 1}}, false, {&a, &c, &b}},
      {"B moved to the front, deblocked", {{0, 1}}, true, {&b, &c, &a}},
  };
  for (const Case &k : cases) {
    SliceOptions sub;
    sub.frameNum = 3;
    sub.modifications = k.modifications;
    sub.deblock = k.deblock;
    const std::vector<std::vector<uint8_t>> units =
        AfterThreeReferences(a, b, c, SubPartitionSlice(sub));
    int pictures = 0;
    const std::vector<uint8_t> out = Decode(units, &pictures);
    ASSERT_EQ(pictures, 4) << k.name;
    ASSERT_EQ(out.size(), 4 * kFrameBytes) << k.name;
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 3 * kFrameBytes),
              Frames({a, b, c}))
        << k.name;
    if (!k.deblock) {
      const std::vector<uint8_t> *quarters[4];
      for (int q = 0; q < 4; ++q)
        quarters[q] = k.list[kMb0Refs[q]];
      const std::vector<uint8_t> last(out.begin() + 3 * kFrameBytes, out.end());
      EXPECT_EQ(MbSamples(last, 0), QuartersOfMb0(quarters)) << k.name;
    }
    ExpectLikeFfmpeg(units, out, k.name);
  }
}

TEST(SwH264DecoderComposedTest, LongTermReferenceOutlivesTheSlidingWindow) {
  // Two reference frames: B becomes long-term index 0 (op 6); C and D then push A out of the
  // window while B stays; a skipped picture naming long-term picture 0 copies B.
  const std::vector<uint8_t> a = Content(7), b = Content(8), c = Content(9), d = Content(10);
  SliceOptions idr;
  idr.idr = true;
  SliceOptions ob;
  ob.frameNum = 1;
  ob.marking = {{4, 1}, {6, 0}}; // max_long_term_frame_idx_plus1 1, current as long-term 0
  SliceOptions oc;
  oc.frameNum = 2;
  SliceOptions od;
  od.frameNum = 3;
  SliceOptions skipLong;
  skipLong.frameNum = 4;
  skipLong.modifications = {{2, 0}};
  SliceOptions skipShort;
  skipShort.frameNum = 4;
  SpsOptions sps;
  sps.numRefFrames = 2;
  for (const auto &[name, skip, expected] :
       {std::make_tuple("long-term 0", skipLong, b), std::make_tuple("latest", skipShort, d)}) {
    const std::vector<std::vector<uint8_t>> units = {Sps(sps),
                                                     Pps(0),
                                                     PcmSlice(idr, a, AllMbs()),
                                                     PcmSlice(ob, b, AllMbs()),
                                                     PcmSlice(oc, c, AllMbs()),
                                                     PcmSlice(od, d, AllMbs()),
                                                     SkipSlice(skip)};
    int pictures = 0;
    const std::vector<uint8_t> out = Decode(units, &pictures);
    EXPECT_EQ(pictures, 5) << name;
    EXPECT_EQ(out, Frames({a, b, c, d, expected})) << name;
    ExpectLikeFfmpeg(units, out, name);
  }
}

TEST(SwH264DecoderComposedTest, OutputFollowsPictureOrderCount) {
  // Decoding order A B C D with display order A C D B: B is a reference shown last, C and D are
  // non-reference pictures shown between.
  const std::vector<uint8_t> a = Content(11), b = Content(12), c = Content(13), d = Content(14);
  for (uint32_t pocType : {0u, 1u}) {
    SpsOptions sps;
    sps.pocType = pocType;
    SliceOptions oa, ob, oc, od;
    oa.idr = true;
    for (SliceOptions *o : {&oa, &ob, &oc, &od})
      o->pocType = pocType;
    ob.frameNum = 1;
    oc.frameNum = 2;
    od.frameNum = 2;
    oc.refIdc = od.refIdc = 0;
    if (pocType == 0) {
      ob.pocLsb = 12;
      oc.pocLsb = 4;
      od.pocLsb = 8;
    } else {
      // Expected counts: B 4 (its cycle offset) + 8, C and D 4 - 1 (non-reference) + 0 and + 2.
      ob.deltaPoc0 = 8;
      oc.deltaPoc0 = 0;
      od.deltaPoc0 = 2;
    }
    const std::vector<std::vector<uint8_t>> units = {Sps(sps),
                                                     Pps(0),
                                                     PcmSlice(oa, a, AllMbs()),
                                                     PcmSlice(ob, b, AllMbs()),
                                                     PcmSlice(oc, c, AllMbs()),
                                                     PcmSlice(od, d, AllMbs())};
    int pictures = 0;
    const std::vector<uint8_t> out = Decode(units, &pictures);
    const std::string name = "poc type " + std::to_string(pocType);
    EXPECT_EQ(pictures, 4) << name;
    EXPECT_EQ(out, Frames({a, c, d, b})) << name;
    ExpectLikeFfmpeg(units, out, name.c_str());
  }
}

TEST(SwH264DecoderComposedTest, FrameNumGapFillsTheListWithNonExistingFrames) {
  const std::vector<uint8_t> a = Content(15), b = Content(16);
  SpsOptions sps;
  sps.gapsAllowed = true;
  SliceOptions idr;
  idr.idr = true;
  SliceOptions one;
  one.frameNum = 1;
  SliceOptions afterGap; // frame_num 4: frames 2 and 3 are missing
  afterGap.frameNum = 4;
  afterGap.modifications = {{0, 2}}; // picNum 1: B, past the two non-existing frames
  SliceOptions naming;               // picNum 3: a non-existing frame, so the list is refused
  naming.frameNum = 4;
  naming.modifications = {{0, 0}};
  {
    const std::vector<std::vector<uint8_t>> units = {Sps(sps), Pps(0), PcmSlice(idr, a, AllMbs()),
                                                     PcmSlice(one, b, AllMbs()),
                                                     SkipSlice(afterGap)};
    int pictures = 0;
    EXPECT_EQ(Decode(units, &pictures), Frames({a, b, b}));
    EXPECT_EQ(pictures, 3);
  }
  SliceOptions next;
  next.frameNum = 5;
  const std::vector<std::vector<uint8_t>> units = {Sps(sps),
                                                   Pps(0),
                                                   PcmSlice(idr, a, AllMbs()),
                                                   PcmSlice(one, b, AllMbs()),
                                                   SkipSlice(naming),
                                                   PcmSlice(next, a, AllMbs())};
  // The header was accepted before the list was refused: the picture is concealed and shown
  // once the next picture begins.
  const DecodedStream decoded = DecodeWithOurs(JoinNalUnits(units));
  EXPECT_EQ(decoded.pictures, 4);
  EXPECT_EQ(decoded.concealedMbs, kMbs);
}

TEST(SwH264DecoderComposedTest, SliceGroupsCarryTheirMacroblocks) {
  const std::vector<uint8_t> a = Content(17);
  struct Case {
    const char *name;
    std::function<void(BitstreamComposer &)> groups;
    std::vector<uint32_t> map; // slice group of each macroblock
    uint32_t changeCycleBits;  // slice_group_change_cycle field, 0 when absent
    uint32_t changeCycle;
  };
  const Case cases[] = {
      {"interleaved runs 3 and 2",
       [](BitstreamComposer &c) {
         c.Ue(1);
         c.Ue(0);
         c.Ue(2);
         c.Ue(1);
       },
       {0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0},
       0,
       0},
      {"dispersed",
       [](BitstreamComposer &c) {
         c.Ue(1);
         c.Ue(1);
       },
       {0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1},
       0,
       0},
      {"foreground box",
       [](BitstreamComposer &c) {
         c.Ue(1);
         c.Ue(2);
         c.Ue(5);
         c.Ue(6);
       },
       {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1},
       0,
       0},
      {"raster scan, 5 units",
       [](BitstreamComposer &c) {
         c.Ue(1);
         c.Ue(4);
         c.U(1, 0);
         c.Ue(0); // slice_group_change_rate 1
       },
       {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1},
       4,
       5},
      {"explicit",
       [](BitstreamComposer &c) {
         c.Ue(1);
         c.Ue(6);
         c.Ue(kMbs - 1);
         for (uint32_t g : {1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1})
           c.U(1, g);
       },
       {1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1},
       0,
       0},
  };
  for (const Case &k : cases) {
    std::vector<std::vector<uint8_t>> units = {Sps({}), Pps(0, k.groups)};
    for (uint32_t group = 0; group < 2; ++group) {
      std::vector<uint32_t> mbs;
      for (uint32_t mb = 0; mb < kMbs; ++mb)
        if (k.map[mb] == group)
          mbs.push_back(mb);
      // The slice header carries slice_group_change_cycle after the deblocking fields.
      SliceOptions o;
      o.idr = true;
      o.firstMb = mbs.front();
      BitstreamComposer c;
      SliceHeader(&c, o);
      if (k.changeCycleBits)
        c.U(k.changeCycleBits, k.changeCycle);
      for (uint32_t mb : mbs) {
        c.Ue(25);
        while (c.BitCount() % 8)
          c.U(1, 0);
        for (uint8_t sample : MbSamples(a, mb))
          c.U(8, sample);
      }
      c.Trailing();
      units.push_back(BitstreamComposer::Nal(3, 5, c.Bytes()));
    }
    const DecodedStream decoded = DecodeWithOurs(JoinNalUnits(units));
    EXPECT_EQ(decoded.pictures, 1) << k.name;
    EXPECT_EQ(decoded.concealedMbs, 0u) << k.name;
    EXPECT_EQ(decoded.frames, a) << k.name;
  }
}

TEST(SwH264DecoderComposedTest, StreamInfoReportsTheSequence) {
  struct Case {
    const char *name;
    SpsOptions sps;
    SwH264StreamInfo expected; // meanQp and maxQp are not compared
  };
  auto with = [](auto change) {
    SpsOptions o;
    change(o);
    return o;
  };
  const Case cases[] = {
      {"no VUI", SpsOptions{}, {66, 64, 48, 0, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"12:11 and BT.709 full range",
       with([](SpsOptions &o) {
         o.aspectRatioIdc = 2;
         o.fullRange = true;
         o.matrixCoefficients = 1;
       }),
       {66, 64, 48, 1, 1, 12, 11, 0, 0, 0, 0, 0, 0, 0}},
      {"aspect ratio 14 is unknown",
       with([](SpsOptions &o) { o.aspectRatioIdc = 14; }),
       {66, 64, 48, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"extended ratio 4:3",
       with([](SpsOptions &o) {
         o.aspectRatioIdc = 255;
         o.sarWidth = 4;
         o.sarHeight = 3;
       }),
       {66, 64, 48, 0, 2, 4, 3, 0, 0, 0, 0, 0, 0, 0}},
      {"extended ratio with height 0",
       with([](SpsOptions &o) {
         o.aspectRatioIdc = 255;
         o.sarWidth = 4;
       }),
       {66, 64, 48, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"cropped to 58x44",
       with([](SpsOptions &o) {
         o.cropRight = 3;
         o.cropBottom = 2;
       }),
       {66, 64, 48, 0, 2, 1, 1, 1, 0, 58, 0, 44, 0, 0}},
  };
  for (const Case &k : cases) {
    SliceOptions idr;
    idr.idr = true;
    std::vector<uint8_t> stream =
        JoinNalUnits({Sps(k.sps), Pps(0), PcmSlice(idr, Content(20), AllMbs())});
    SwH264DecoderInstance *decoder = nullptr;
    ASSERT_EQ(SwH264DecoderInit(&decoder, 0, 0), 0);
    SwH264DecodeInput input = {stream.data(), static_cast<uint32_t>(stream.size()), 0, 0};
    SwH264DecodeOutput output = {nullptr};
    EXPECT_EQ(SwH264DecoderDecode(decoder, &input, &output), kSwH264NewSequence) << k.name;
    SwH264StreamInfo info;
    ASSERT_EQ(SwH264DecoderGetInfo(decoder, &info), 0) << k.name;
    info.meanQp = info.maxQp = 0;
    EXPECT_EQ(memcmp(&info, &k.expected, sizeof(info)), 0)
        << k.name << ": " << info.width << "x" << info.height << " sar " << info.sarWidth << ":"
        << info.sarHeight << " range " << info.fullRange << " matrix " << info.matrixCoefficients
        << " crop " << info.cropped << " " << info.cropWidth << "x" << info.cropHeight;
    SwH264DecoderRelease(decoder);
  }
}

TEST(SwH264DecoderComposedTest, InitialListFollowsFrameNumAcrossItsWrap) {
  // MaxFrameNum 16: after frame_num 15 comes 0 again, and the picture with frame_num 0 is then the
  // latest reference (FrameNumWrap 0 against -1, -2, -3 for 15, 14, 13).
  std::vector<std::vector<uint8_t>> units = {Sps({}), Pps(0)};
  std::vector<std::vector<uint8_t>> expected;
  for (uint32_t n = 0; n < 17; ++n) {
    SliceOptions o;
    o.idr = n == 0;
    o.frameNum = n % 16;
    expected.push_back(Content(100 + n));
    units.push_back(PcmSlice(o, expected.back(), AllMbs()));
  }
  SliceOptions skip;
  skip.frameNum = 1;
  units.push_back(SkipSlice(skip));
  expected.push_back(expected.back());
  int pictures = 0;
  const std::vector<uint8_t> out = Decode(units, &pictures);
  EXPECT_EQ(pictures, 18);
  EXPECT_EQ(out, Frames(expected));
  ExpectLikeFfmpeg(units, out, "frame_num wrap");
}

TEST(SwH264DecoderComposedTest, ReplacedPpsWithASmallerSliceGroupMapIsRefused) {
  // The active PPS maps 12 macroblocks explicitly; a replacement under its id between the two
  // slices of a picture maps only 2. The parameter set ends the picture, and the activation at
  // the next slice refuses the shorter map instead of building from it (ASan shows any read past
  // it); once the full map is back, decoding goes on.
  auto explicitMap = [](uint32_t units) {
    return [units](BitstreamComposer &c) {
      c.Ue(1);
      c.Ue(6);
      c.Ue(units - 1);
      for (uint32_t i = 0; i < units; ++i)
        c.U(1, i >= kMbs / 2);
    };
  };
  const std::vector<uint8_t> a = Content(30);
  std::vector<uint32_t> first, second;
  for (uint32_t mb = 0; mb < kMbs; ++mb)
    (mb < kMbs / 2 ? first : second).push_back(mb);
  SliceOptions idr;
  idr.idr = true;
  SliceOptions next;
  next.frameNum = 1;
  const std::vector<std::vector<uint8_t>> units = {Sps({}),
                                                   Pps(0, explicitMap(kMbs)),
                                                   PcmSlice(idr, a, first),
                                                   Pps(0, explicitMap(2)),
                                                   PcmSlice(idr, a, second),
                                                   Pps(0, explicitMap(kMbs)),
                                                   PcmSlice(next, a, first),
                                                   PcmSlice(next, a, second)};
  const DecodedStream decoded = DecodeWithOurs(JoinNalUnits(units));
  EXPECT_EQ(decoded.pictures, 2);
  EXPECT_EQ(decoded.concealedMbs, kMbs / 2);
}

// Scalable layer units: a subset SPS (profile 83, id 1) with one reference frame and its PPS.
std::vector<std::vector<uint8_t>> ScalableParameterSets() {
  BitstreamComposer sps;
  sps.U(8, 83);
  sps.U(8, 0);
  sps.U(8, 30);
  sps.Ue(1);
  sps.Ue(1); // chroma_format_idc
  sps.Ue(0);
  sps.Ue(0);
  sps.U(2, 0);
  sps.Ue(0);
  sps.Ue(2);
  sps.Ue(1); // one reference frame
  sps.U(1, 0);
  sps.Ue(kWidthMbs - 1);
  sps.Ue(kHeightMbs - 1);
  sps.U(3, 0b110);
  sps.U(1, 0); // no VUI
  sps.U(1, 0); // inter_layer_deblocking_filter_control_present_flag
  sps.U(9, 0); // the rest of the extension
  sps.Trailing();
  BitstreamComposer pps;
  pps.Ue(0);
  pps.Ue(1);
  pps.U(2, 0);
  pps.Ue(0);
  pps.Ue(0);
  pps.Ue(0);
  pps.U(3, 0);
  pps.Se(0);
  pps.Se(0);
  pps.Se(0);
  pps.U(3, 0b100);
  pps.Trailing();
  return {BitstreamComposer::Nal(3, 15, sps.Bytes()), BitstreamComposer::Nal(3, 8, pps.Bytes())};
}

// The NAL header extension, slice header and inter-layer fields of a type 20 slice with
// inter-layer prediction and a base_mode_flag before every macroblock.
void ScalableSliceHeader(BitstreamComposer *c, uint32_t frameNum, bool p) {
  const bool idr = frameNum == 0;
  c->U(8, 0x80 | (idr ? 0x40 : 0)); // svc_extension_flag, idr_flag, priority_id
  c->U(1, 0);                       // no_inter_layer_pred_flag
  c->U(15, 0x3);                    // dependency, quality and temporal ids ... reserved bits
  SliceOptions o;
  o.idr = idr;
  o.p = p;
  o.frameNum = frameNum;
  SliceHeader(c, o);
  c->Ue(0);   // ref_layer_dq_id
  c->U(1, 0); // constrained_intra_resampling_flag
  c->U(1, 0); // slice_skip_flag
  c->U(1, 1); // adaptive_base_mode_flag
  c->U(2, 0); // adaptive and default motion prediction flags
  c->U(2, 0); // adaptive and default residual prediction flags
}

// Slices of type 20 whose base-mode macroblocks take the samples already in the picture buffer.
// With one reference frame the third picture is decoded into the buffer the first one left, so
// its base-mode macroblocks show the first picture; I_PCM macroblocks among them their own
// samples.
TEST(SwH264DecoderComposedTest, ScalableBaseModeMacroblocksKeepTheBufferSamples) {
  const std::vector<uint8_t> a = Content(40), b = Content(41);
  // Picture frameNum with the macroblocks of `baseMode` in base mode and the others I_PCM of
  // `frame`.
  auto picture = [](uint32_t frameNum, const std::vector<uint8_t> &frame,
                    const std::vector<bool> &baseMode) {
    BitstreamComposer c;
    ScalableSliceHeader(&c, frameNum, false);
    for (uint32_t mb = 0; mb < kMbs; ++mb) {
      c.U(1, baseMode[mb]);
      if (baseMode[mb]) {
        c.Ue(0); // coded_block_pattern 0
        continue;
      }
      PutPcmMacroblock(&c, frame, mb);
    }
    c.Trailing();
    return BitstreamComposer::Nal(3, 20, c.Bytes());
  };
  std::vector<bool> none(kMbs, false), some(kMbs, true);
  some[0] = some[5] = some[11] = false;
  std::vector<std::vector<uint8_t>> units = ScalableParameterSets();
  units.push_back(picture(0, a, none));
  units.push_back(picture(1, b, none));
  units.push_back(picture(2, b, some));
  std::vector<uint8_t> third = a;
  for (uint32_t mb : {0u, 5u, 11u}) {
    const std::vector<uint8_t> samples = MbSamples(b, mb);
    const uint32_t x = mb % kWidthMbs, y = mb / kWidthMbs;
    for (uint32_t r = 0; r < 16; ++r)
      for (uint32_t col = 0; col < 16; ++col)
        third[(y * 16 + r) * kWidthMbs * 16 + x * 16 + col] = samples[r * 16 + col];
    for (uint32_t plane = 0; plane < 2; ++plane)
      for (uint32_t r = 0; r < 8; ++r)
        for (uint32_t col = 0; col < 8; ++col)
          third[kMbs * 256 + plane * kMbs * 64 + (y * 8 + r) * kWidthMbs * 8 + x * 8 + col] =
              samples[256 + plane * 64 + r * 8 + col];
  }
  int pictures = 0;
  const std::vector<uint8_t> out = Decode(units, &pictures);
  EXPECT_EQ(pictures, 3);
  EXPECT_EQ(out, Frames({a, b, third}));
}

// A base-mode macroblock has no motion of its own: an inter neighbour that predicts its vector
// from it alone (top row, nothing above) gets the zero vector, not the one the macroblock's
// record held from the picture before.
TEST(SwH264DecoderComposedTest, ScalableBaseModeNeighbourGivesNoMotionToPredictFrom) {
  const std::vector<uint8_t> a = Content(42);
  BitstreamComposer idr;
  ScalableSliceHeader(&idr, 0, false);
  for (uint32_t mb = 0; mb < kMbs; ++mb) {
    idr.U(1, 0); // base_mode_flag
    PutPcmMacroblock(&idr, a, mb);
  }
  idr.Trailing();
  // Picture 1: P_L0_16x16 everywhere, macroblock 0 with the vector (5, 3) in whole samples that
  // the others predict from.
  // Picture 2: macroblock 0 in base mode, macroblock 1 P_L0_16x16 with a zero difference.
  auto inter = [](uint32_t frameNum, bool baseModeFirst) {
    BitstreamComposer c;
    ScalableSliceHeader(&c, frameNum, true);
    for (uint32_t mb = 0; mb < kMbs; ++mb) {
      c.Ue(0); // mb_skip_run
      const bool baseMode = baseModeFirst && mb != 1;
      c.U(1, baseMode);
      if (!baseMode) {
        c.Ue(0); // P_L0_16x16
        c.Se(mb == 0 ? 20 : 0);
        c.Se(mb == 0 ? 12 : 0);
      }
      c.Ue(0); // coded_block_pattern 0
    }
    c.Trailing();
    return BitstreamComposer::Nal(3, 20, c.Bytes());
  };
  std::vector<std::vector<uint8_t>> units = ScalableParameterSets();
  units.push_back(BitstreamComposer::Nal(3, 20, idr.Bytes()));
  units.push_back(inter(1, false));
  units.push_back(inter(2, true));
  int pictures = 0;
  const std::vector<uint8_t> out = Decode(units, &pictures);
  ASSERT_EQ(pictures, 3);
  ASSERT_EQ(out.size(), 3 * kFrameBytes);
  const std::vector<uint8_t> first(out.begin() + kFrameBytes, out.begin() + 2 * kFrameBytes);
  const std::vector<uint8_t> second(out.begin() + 2 * kFrameBytes, out.end());
  // Picture 1 moved: its luma at macroblock 0 is the IDR picture's 5 samples right, 3 down.
  for (uint32_t r = 0; r < 16; ++r)
    for (uint32_t col = 0; col < 16; ++col)
      ASSERT_EQ(first[r * kWidthMbs * 16 + col], a[(r + 3) * kWidthMbs * 16 + col + 5]);
  EXPECT_EQ(MbSamples(second, 1), MbSamples(first, 1));
}

// Sets macroblock mb of a frame to flat luma, Cb and Cr values.
void FillMb(std::vector<uint8_t> *frame, uint32_t mb, uint8_t luma, uint8_t cb, uint8_t cr) {
  const uint32_t x = mb % kWidthMbs, y = mb / kWidthMbs;
  for (uint32_t r = 0; r < 16; ++r)
    for (uint32_t col = 0; col < 16; ++col)
      (*frame)[(y * 16 + r) * kWidthMbs * 16 + x * 16 + col] = luma;
  for (uint32_t plane = 0; plane < 2; ++plane)
    for (uint32_t r = 0; r < 8; ++r)
      for (uint32_t col = 0; col < 8; ++col)
        (*frame)[kMbs * 256 + plane * kMbs * 64 + (y * 8 + r) * kWidthMbs * 8 + x * 8 + col] =
            plane == 0 ? cb : cr;
}

// A slice whose first macroblock does not parse (mb_type 40): its picture decodes nothing.
std::vector<uint8_t> BrokenSlice(const SliceOptions &o) {
  BitstreamComposer c;
  SliceHeader(&c, o);
  if (o.p)
    c.Ue(0); // mb_skip_run
  c.Ue(40);
  c.Trailing();
  return BitstreamComposer::Nal(o.refIdc, o.idr ? 5 : 1, c.Bytes());
}

TEST(SwH264DecoderComposedTest, LostMacroblocksAreConcealedByTheirRules) {
  const std::vector<uint8_t> b = Content(61);
  SliceOptions idr;
  idr.idr = true;
  SliceOptions next;
  next.idr = true;
  next.idrPicId = 1;
  // An I picture sent one macroblock per slice without macroblock 5 (row 1, column 1): its four
  // neighbours are flat, so the concealing plane is their boundary mean with no slope (and the
  // deblocking leaves it so).
  std::vector<uint8_t> a = Content(60);
  FillMb(&a, 1, 100, 50, 128);
  FillMb(&a, 9, 60, 150, 128);
  FillMb(&a, 4, 80, 100, 128);
  FillMb(&a, 6, 122, 100, 128);
  std::vector<std::vector<uint8_t>> units = {Sps({}), Pps(0)};
  for (uint32_t mb = 0; mb < kMbs; ++mb)
    if (mb != 5)
      units.push_back(PcmSlice(idr, a, {mb}));
  units.push_back(PcmSlice(next, b, AllMbs()));
  std::vector<uint8_t> concealed = a;
  FillMb(&concealed, 5, (16 * (100 + 60 + 80 + 122)) >> 6, (8 * (50 + 150 + 100 + 100)) >> 5,
         128);
  DecodedStream decoded = DecodeWithOurs(JoinNalUnits(units));
  EXPECT_EQ(decoded.pictures, 2);
  EXPECT_EQ(decoded.concealedMbs, 1u);
  EXPECT_EQ(decoded.frames, Frames({concealed, b})) << "one macroblock in the middle";

  // Pictures of which nothing decodes: a P picture becomes a copy of its reference, an I picture
  // uniform 128.
  SliceOptions p;
  p.p = true;
  p.frameNum = 1;
  SliceOptions i;
  i.frameNum = 1;
  const struct {
    const char *name;
    SliceOptions broken;
    std::vector<uint8_t> expected;
  } cases[] = {{"P picture", p, b}, {"I picture", i, std::vector<uint8_t>(kFrameBytes, 128)}};
  for (const auto &c : cases) {
    const std::vector<uint8_t> stream = JoinNalUnits(
        {Sps({}), Pps(0), PcmSlice(idr, b, AllMbs()), BrokenSlice(c.broken),
         PcmSlice(next, a, AllMbs())});
    decoded = DecodeWithOurs(stream);
    EXPECT_EQ(decoded.pictures, 3) << c.name;
    EXPECT_EQ(decoded.concealedMbs, kMbs) << c.name;
    EXPECT_EQ(decoded.frames, Frames({b, c.expected, a})) << c.name;
  }
}

TEST(SwH264DecoderComposedTest, ReferenceThatCannotBeStoredIsStillShown) {
  // One reference frame and an adaptive marking that frees nothing: the second picture finds the
  // references full. It is not kept for reference, but it is decoded and must be shown.
  const std::vector<uint8_t> a = Content(50), b = Content(51);
  SpsOptions sps;
  sps.pocType = 0;
  sps.numRefFrames = 1;
  SliceOptions idr;
  idr.idr = true;
  idr.pocType = 0;
  SliceOptions full;
  full.frameNum = 1;
  full.pocType = 0;
  full.pocLsb = 2;
  full.adaptiveMarking = true;
  const std::vector<std::vector<uint8_t>> units = {Sps(sps), Pps(0), PcmSlice(idr, a, AllMbs()),
                                                   PcmSlice(full, b, AllMbs())};
  int pictures = 0;
  EXPECT_EQ(Decode(units, &pictures), Frames({a, b}));
  EXPECT_EQ(pictures, 2);
}


// Two pictures of picture order count type 0, which wait for output without reordering limits,
// then an IDR picture c (idr_pic_id 1), behind the SPS `changed` when there is one.
std::vector<std::vector<uint8_t>> WaitingPicturesThenIdr(const std::vector<uint8_t> &a,
                                                         const std::vector<uint8_t> &b,
                                                         const std::vector<uint8_t> &c,
                                                         const SpsOptions *changed,
                                                         bool noOutputOfPriorPics) {
  SpsOptions sps;
  sps.pocType = 0;
  SliceOptions idr;
  idr.idr = true;
  idr.pocType = 0;
  SliceOptions second = idr;
  second.idr = false;
  second.frameNum = 1;
  second.pocLsb = 2;
  SliceOptions again = idr;
  again.idrPicId = 1;
  again.noOutputOfPriorPics = noOutputOfPriorPics;
  std::vector<std::vector<uint8_t>> units = {Sps(sps), Pps(0), PcmSlice(idr, a, AllMbs()),
                                             PcmSlice(second, b, AllMbs())};
  if (changed)
    units.push_back(Sps(*changed));
  units.push_back(PcmSlice(again, c, AllMbs()));
  return units;
}

TEST(SwH264DecoderComposedTest, ChangedSequenceAtAnIdrFirstHandsOutTheWaitingPictures) {
  // A changed SPS (same id, size and buffer, new aspect ratio) activated by an IDR picture with
  // no_output_of_prior_pics_flag 0 first hands the waiting pictures out (3), then reports the
  // new sequence (4).
  const std::vector<uint8_t> a = Content(70), b = Content(71), c = Content(72);
  SpsOptions changed;
  changed.pocType = 0;
  changed.aspectRatioIdc = 1;
  const std::vector<std::vector<uint8_t>> units =
      WaitingPicturesThenIdr(a, b, c, &changed, false);
  const DecodedStream decoded = DecodeWithOurs(JoinNalUnits(units), true);
  ASSERT_GE(decoded.results.size(), 3u);
  // The calls on the last unit: the waiting pictures, the new sequence, the IDR picture.
  EXPECT_EQ(std::vector<int32_t>(decoded.results.end() - 3, decoded.results.end()),
            (std::vector<int32_t>{kSwH264PictureReadyInputLeft, kSwH264NewSequence,
                                  kSwH264PictureReady}));
  EXPECT_EQ(decoded.pictures, 3);
  EXPECT_EQ(decoded.frames, Frames({a, b, c}));
}

TEST(SwH264DecoderComposedTest, NonIdrSliceOfAnotherSequenceIsDroppedWithoutDeactivatingAny) {
  // PPS 1 names SPS 1 while SPS 0 is active: a non-IDR slice through it is dropped, and the
  // next slice through PPS 0 still decodes in the active sequence.
  const std::vector<uint8_t> a = Content(73), b = Content(74), c = Content(75);
  SpsOptions other;
  other.id = 1;
  SliceOptions idr;
  idr.idr = true;
  SliceOptions foreign;
  foreign.ppsId = 1;
  foreign.frameNum = 1;
  SliceOptions own;
  own.frameNum = 1;
  const std::vector<std::vector<uint8_t>> units = {
      Sps({}), Sps(other), Pps(0), Pps(0, nullptr, 1, 1), PcmSlice(idr, a, AllMbs()),
      PcmSlice(foreign, b, AllMbs()), PcmSlice(own, c, AllMbs())};
  for (bool unitPerCall : {false, true}) {
    const DecodedStream decoded = DecodeWithOurs(JoinNalUnits(units), unitPerCall);
    EXPECT_EQ(decoded.pictures, 2) << unitPerCall;
    EXPECT_EQ(decoded.frames, Frames({a, c})) << unitPerCall;
  }
}


TEST(SwH264DecoderComposedTest, PicturesStartWithoutAnIdrAndWithoutAChangedField) {
  const std::vector<uint8_t> a = Content(76), b = Content(77), c = Content(78);
  // The stream starts with a P picture, whose first slice activates the parameter sets; its
  // macroblocks are I_PCM, so it needs no reference.
  SliceOptions start;
  start.p = true;
  start.frameNum = 3;
  BitstreamComposer p;
  SliceHeader(&p, start);
  for (uint32_t mb = 0; mb < kMbs; ++mb) {
    p.Ue(0); // mb_skip_run
    PutPcmMacroblock(&p, a, mb, 30);
  }
  p.Trailing();
  // Two pictures of two slices each with the same frame_num, picture order count and
  // nal_ref_idc: the third slice starts a new picture only because the first one is complete.
  SliceOptions same;
  same.frameNum = 4;
  std::vector<uint32_t> top, bottom;
  for (uint32_t mb = 0; mb < kMbs; ++mb)
    (mb < kMbs / 2 ? top : bottom).push_back(mb);
  const std::vector<std::vector<uint8_t>> units = {
      Sps({}),
      Pps(0),
      BitstreamComposer::Nal(1, 1, p.Bytes()),
      PcmSlice(same, b, top),
      PcmSlice(same, b, bottom),
      PcmSlice(same, c, top),
      PcmSlice(same, c, bottom)};
  for (bool unitPerCall : {false, true}) {
    const DecodedStream decoded = DecodeWithOurs(JoinNalUnits(units), unitPerCall);
    EXPECT_EQ(decoded.pictures, 3) << unitPerCall;
    EXPECT_EQ(decoded.concealedMbs, 0u) << unitPerCall;
    EXPECT_EQ(decoded.frames, Frames({a, b, c})) << unitPerCall;
  }
}


TEST(SwH264DecoderComposedTest, SliceDataLimits) {
  // After an I_PCM picture: a P picture skipped by one run (as long as the picture, or one
  // more), or an I picture whose first macroblock, I_16x16 without residual, carries an
  // mb_qp_delta (pic_init_qp 26: -26 and 25 reach QP 0 and 51, one further fails) before I_PCM
  // macroblocks. A failed slice leaves its picture concealed.
  const std::vector<uint8_t> a = Content(80), b = Content(81);
  SliceOptions idr;
  idr.idr = true;
  auto skipped = [](uint32_t run) {
    SliceOptions o;
    o.p = true;
    o.frameNum = 1;
    BitstreamComposer c;
    SliceHeader(&c, o);
    c.Ue(run);
    c.Trailing();
    return BitstreamComposer::Nal(1, 1, c.Bytes());
  };
  auto qpDelta = [&b](int32_t delta) {
    SliceOptions o;
    o.frameNum = 1;
    BitstreamComposer c;
    SliceHeader(&c, o);
    c.Ue(3);      // I_16x16_2_0_0
    c.Ue(0);      // intra_chroma_pred_mode DC
    c.Se(delta);  // mb_qp_delta
    c.U(1, 1);    // Intra16x16DCLevel: TotalCoeff 0 (nC 0)
    for (uint32_t mb = 1; mb < kMbs; ++mb)
      PutPcmMacroblock(&c, b, mb);
    c.Trailing();
    return BitstreamComposer::Nal(1, 1, c.Bytes());
  };
  // A decoded picture shows the reference, or the PCM samples beside a macroblock of grey
  // prediction.
  std::vector<uint8_t> grey = b;
  FillMb(&grey, 0, 128, 128, 128);
  const struct {
    const char *name;
    std::vector<uint8_t> unit;
    bool decodes;
    const std::vector<uint8_t> &expected;
  } cases[] = {
      {"skip run over the whole picture", skipped(kMbs), true, a},
      {"skip run one beyond the picture", skipped(kMbs + 1), false, a},
      {"mb_qp_delta -26", qpDelta(-26), true, grey},
      {"mb_qp_delta 25", qpDelta(25), true, grey},
      {"mb_qp_delta -27", qpDelta(-27), false, grey},
      {"mb_qp_delta 26", qpDelta(26), false, grey},
  };
  // The next IDR picture finishes the one tested, complete or not.
  SliceOptions next;
  next.idr = true;
  next.idrPicId = 1;
  for (const auto &k : cases) {
    const DecodedStream decoded = DecodeWithOurs(JoinNalUnits(
        {Sps({}), Pps(0), PcmSlice(idr, a, AllMbs()), k.unit, PcmSlice(next, b, AllMbs())}));
    EXPECT_EQ(decoded.pictures, 3) << k.name;
    if (k.decodes) {
      EXPECT_EQ(decoded.concealedMbs, 0u) << k.name;
      ASSERT_EQ(decoded.frames.size(), 3 * kFrameBytes) << k.name;
      EXPECT_EQ(std::vector<uint8_t>(decoded.frames.begin() + kFrameBytes,
                                     decoded.frames.begin() + 2 * kFrameBytes),
                k.expected)
          << k.name;
    } else {
      EXPECT_GT(decoded.concealedMbs, 0u) << k.name;
    }
  }
}

TEST(SwH264DecoderComposedTest, IdrWithNoOutputOfPriorPicsDropsTheWaitingPictures) {
  const std::vector<uint8_t> a = Content(82), b = Content(83), c = Content(84);
  for (bool drop : {false, true}) {
    const DecodedStream decoded =
        DecodeWithOurs(JoinNalUnits(WaitingPicturesThenIdr(a, b, c, nullptr, drop)));
    EXPECT_EQ(decoded.frames, drop ? c : Frames({a, b, c})) << drop;
  }
}


TEST(SwH264DecoderComposedTest, RefusedSliceHeadersLeaveNoPicture) {
  // Between two good pictures a picture whose only slice header is refused: it is neither
  // stored nor shown.
  const std::vector<uint8_t> a = Content(85), b = Content(86), c = Content(87);
  SliceOptions idr;
  idr.idr = true;
  SliceOptions good;
  good.frameNum = 1;
  SliceOptions idrFrameNum = idr;
  idrFrameNum.idrPicId = 1;
  idrFrameNum.frameNum = 1;
  SliceOptions refs;
  refs.frameNum = 1;
  refs.numRefIdxActive = 17;
  SliceOptions alpha;
  alpha.frameNum = 1;
  alpha.deblock = true;
  alpha.alphaOffsetDiv2 = 7;
  const struct {
    const char *name;
    std::vector<uint8_t> refused;
  } cases[] = {
      {"IDR slice with frame_num 1", PcmSlice(idrFrameNum, b, AllMbs())},
      {"17 active references", SkipSlice(refs)},
      {"slice_alpha_c0_offset_div2 7", PcmSlice(alpha, b, AllMbs())},
  };
  for (const auto &k : cases) {
    const DecodedStream decoded = DecodeWithOurs(JoinNalUnits(
        {Sps({}), Pps(0), PcmSlice(idr, a, AllMbs()), k.refused, PcmSlice(good, c, AllMbs())}));
    EXPECT_EQ(decoded.pictures, 2) << k.name;
    EXPECT_EQ(decoded.frames, Frames({a, c})) << k.name;
  }
  // A second slice naming a stored PPS other than the picture's own is refused: the picture's
  // other half is concealed once the next picture starts.
  std::vector<uint32_t> top, bottom;
  for (uint32_t mb = 0; mb < kMbs; ++mb)
    (mb < kMbs / 2 ? top : bottom).push_back(mb);
  SliceOptions otherPps = good;
  otherPps.ppsId = 1;
  SliceOptions next = idr;
  next.idrPicId = 1;
  const DecodedStream decoded = DecodeWithOurs(JoinNalUnits(
      {Sps({}), Pps(0), Pps(0, nullptr, 1, 0), PcmSlice(idr, a, AllMbs()),
       PcmSlice(good, c, top), PcmSlice(otherPps, b, bottom), PcmSlice(next, a, AllMbs())}));
  EXPECT_EQ(decoded.pictures, 3);
  EXPECT_EQ(decoded.concealedMbs, kMbs / 2);
  ASSERT_EQ(decoded.frames.size(), 3 * kFrameBytes);
  const std::vector<uint8_t> second(decoded.frames.begin() + kFrameBytes,
                                    decoded.frames.begin() + 2 * kFrameBytes);
  // Macroblocks 0 and 1 have no concealed neighbour, whose deblocking could reach into them.
  for (uint32_t mb : {0u, 1u})
    EXPECT_EQ(MbSamples(second, mb), MbSamples(c, mb)) << mb;
}

} // namespace
