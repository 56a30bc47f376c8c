#include "video/h264/encoder/sw_h264_rate_control.h"

#include <algorithm>
#include <cstdlib>

#include "video/h264/encoder/sw_h264_headers.h"
#include "video/h264/encoder/sw_h264_transform.h"

namespace {

// Bits per macroblock at QP 10 + i: the prior of a picture kind that nothing has been learned of.
const int32_t kRateP[41] = {664, 597, 530, 484, 432, 384, 341, 297, 262, 235, 198, 173, 153, 131,
                            114, 102, 84,  74,  64,  54,  47,  42,  35,  31,  26,  22,  20,  17,
                            15,  13,  12,  10,  9,   9,   7,   7,   6,   5,   4,   1,   1};
const int32_t kRateI[41] = {1057, 975, 925, 868, 803, 740, 694, 630, 586, 547, 496, 457, 420, 378,
                            345,  318, 284, 258, 234, 210, 190, 178, 155, 141, 129, 115, 102, 95,
                            82,   75,  69,  60,  55,  51,  45,  41,  40,  35,  31,  28,  24};

constexpr int32_t kOne = 256; // the 1/256 fixed point of the models
constexpr int32_t kModelQp = 26;
constexpr int32_t kPriorSlope = 6 * kOne;
constexpr int32_t kMinSlope = 2 * kOne;
constexpr int32_t kMaxSlope = 12 * kOne;
// A picture moves a learned level halfway to what it showed, and by at most half of this (a
// factor of two in bits), so that one odd picture (all skipped, a cut) does not throw the next
// one far off.
constexpr int32_t kMaxLevelStep = 2 * kOne;
// The slope is learned only from pictures this far apart in QP.
constexpr int32_t kMinSlopeSpan = 3 * kOne / 2;
// An intra picture gets at most this many predicted pictures' budget; other-reference pictures
// at most kMaxOtherRatio.
constexpr int64_t kMaxIntraRatio = 6 << 16;
constexpr int64_t kMaxOtherRatio = 3 << 16;
// The share of the distance to the planned level that one picture's target takes back.
constexpr int kSteeringShift = 3;
// Credit below the planned level and debt above it, in pictures' budgets, that the targets
// steer on; what lies beyond is forgotten, so that one picture far off its target does not
// starve or flood a whole second behind it.
constexpr int64_t kMaxCredit = 2;
constexpr int64_t kMaxDebt = 6;
// A picture's QP falls at most this far below the last one's: a picture much finer than its
// reference has to code the whole difference.
constexpr int32_t kMaxQpFall = 6;
// A picture whose QP moves further from the last one's than this is not trusted to the model.
constexpr int32_t kSteadyQpStep = 3;
constexpr int32_t kMaxQpRise = 4;
// A picture that no slot keeps is coded this much coarser than the stored one it comes from:
// its loss of detail ends with it.
constexpr int32_t kNotStoredQpRise = 2;

enum RowKind { kRowP, kRowIntra, kRowMixed };

int64_t RowBits(RowKind kind, int i) {
  switch (kind) {
  case kRowP:
    return kRateP[i];
  case kRowIntra:
    return kRateI[i];
  default:
    return (kRateP[i] + kRateI[i]) / 2;
  }
}

// log2(1 + k / 16) and 2^(k / 16) in 1/256, k = 0..16.
const int32_t kLog2Steps[17] = {0,   22,  44,  63,  82,  100, 118, 134, 150,
                                165, 179, 193, 207, 220, 232, 244, 256};
const int32_t kExp2Steps[17] = {256, 267, 279, 292, 304, 318, 332, 347, 362,
                                378, 395, 412, 431, 450, 470, 490, 512};

// 256 x log2(x), x at least 1.
int32_t Log2Fixed(uint64_t x) {
  const int n = 63 - __builtin_clzll(x);
  const uint32_t fraction =
      static_cast<uint32_t>((n >= 16 ? x >> (n - 16) : x << (16 - n)) & 0xFFFF);
  const uint32_t k = fraction >> 12, rest = fraction & 0xFFF;
  return 256 * n + kLog2Steps[k] +
         static_cast<int32_t>(((kLog2Steps[k + 1] - kLog2Steps[k]) * rest) >> 12);
}

// 2^(x / 256) in 16.16, for x from 0 to 256 x 14.
int64_t Exp2Fixed(int32_t x) {
  const int32_t n = x >> 8, k = (x & 255) >> 4, rest = x & 15;
  const int64_t mantissa = kExp2Steps[k] + (((kExp2Steps[k + 1] - kExp2Steps[k]) * rest) >> 4);
  return (mantissa << 8) << n;
}

bool AnyLearned(const SwH264RateState &rc) {
  return rc.models[kPicturePredicted].learned || rc.models[kPictureIntra].learned ||
         rc.models[kPictureOtherReference].learned || rc.models[kPictureNotStored].learned;
}

// The level of a kind: learned, or taken from the kinds that are, shifted by what the tables say
// separates them.
int32_t LevelOf(const SwH264RateState &rc, SwH264PictureKind kind) {
  const SwH264RateModel *m = rc.models;
  const int32_t i = kModelQp - 10;
  const int32_t intra_over_p = Log2Fixed(kRateI[i]) - Log2Fixed(kRateP[i]);
  if (m[kind].learned)
    return m[kind].level;
  const int32_t p = m[kPicturePredicted].learned ? m[kPicturePredicted].level
                    : m[kPictureIntra].learned   ? m[kPictureIntra].level - intra_over_p
                                                 : Log2Fixed(kRateP[i]);
  const int32_t intra = m[kPictureIntra].learned ? m[kPictureIntra].level : p + intra_over_p;
  switch (kind) {
  case kPicturePredicted:
  case kPictureNotStored:
    return p;
  case kPictureIntra:
    return intra;
  default:
    return (p + intra) / 2;
  }
}

int32_t SlopeOf(const SwH264RateState &rc) {
  const SwH264RateModel &p = rc.models[kPicturePredicted];
  return p.learned ? p.slope : kPriorSlope;
}

// What a picture of `kind` costs against a predicted one at the same QP, 16.16, within [1, cap].
int64_t RatioOver(const SwH264RateState &rc, SwH264PictureKind kind, int64_t cap) {
  const int32_t difference = LevelOf(rc, kind) - LevelOf(rc, kPicturePredicted);
  if (difference <= 0)
    return 1 << 16;
  return std::min<int64_t>(Exp2Fixed(std::min(difference, 14 * kOne)), cap);
}

// The QP at which a picture of `kind` is expected to cost `target` bits.
int32_t ModelQp(const SwH264RateState &rc, SwH264PictureKind kind, int64_t target, int64_t m) {
  const int64_t per_mb_log = Log2Fixed(static_cast<uint64_t>(std::max<int64_t>(target, 1))) -
                             Log2Fixed(static_cast<uint64_t>(m));
  const int64_t qp256 =
      int64_t{kModelQp} * kOne + (int64_t{SlopeOf(rc)} * (LevelOf(rc, kind) - per_mb_log)) / kOne;
  return static_cast<int32_t>(
      std::max<int64_t>(std::min<int64_t>((qp256 + kOne / 2) / kOne, 99), 0));
}

// Before anything is learned: the QP of the first table entry whose bits fall below the target.
int32_t TableQp(RowKind row, int64_t target, int64_t m) {
  int j = 0;
  while (j < 41 && m * RowBits(row, j) >= target)
    ++j;
  return j + 10;
}

void Learn(SwH264RateState *rc, SwH264PictureKind kind, int64_t bits, int32_t qp256, int64_t m) {
  SwH264RateModel &model = rc->models[kind];
  const int32_t observed = Log2Fixed(static_cast<uint64_t>(std::max<int64_t>(bits, 1))) -
                           Log2Fixed(static_cast<uint64_t>(m));
  if (kind == kPicturePredicted && model.learned) {
    const int32_t span = qp256 - model.last_qp, fall = model.last_bits - observed;
    if (std::abs(span) >= kMinSlopeSpan && fall != 0 && (span > 0) == (fall > 0)) {
      const int32_t slope = std::min(std::max(span * kOne / fall, kMinSlope), kMaxSlope);
      model.slope = (model.slope + slope) / 2;
    }
  }
  if (!model.learned)
    model.slope = kPriorSlope;
  const int32_t slope = kind == kPicturePredicted ? model.slope : SlopeOf(*rc);
  const int32_t level = observed + (qp256 - kModelQp * kOne) * kOne / slope;
  if (model.learned)
    model.level += std::min(std::max(level - model.level, -kMaxLevelStep), kMaxLevelStep) / 2;
  else
    model.level = level;
  model.learned = 1;
  model.last_qp = qp256;
  model.last_bits = observed;
}

// The share of a predicted picture's budget, 16.16, that a stored or a not-stored predicted
// picture takes where the two alternate: a pair spends two budgets, the not-stored one
// kNotStoredQpRise coarser. One budget until both kinds have been coded.
int64_t AlternationShare(const SwH264RateState &rc, SwH264PictureKind kind) {
  if ((kind != kPicturePredicted && kind != kPictureNotStored) ||
      !rc.models[kPicturePredicted].learned || !rc.models[kPictureNotStored].learned)
    return 1 << 16;
  // log2 of what the not-stored picture costs over the stored one, at its coarser QP.
  const int32_t over = LevelOf(rc, kPictureNotStored) - LevelOf(rc, kPicturePredicted) -
                       kNotStoredQpRise * kOne * kOne / SlopeOf(rc);
  const int32_t bounded = std::min(std::abs(over), 14 * kOne);
  const int64_t ratio =
      over >= 0 ? Exp2Fixed(bounded) : (int64_t{1} << 32) / Exp2Fixed(bounded); // 16.16
  const int64_t stored = (int64_t{2} << 32) / ((1 << 16) + ratio);
  return kind == kPicturePredicted ? stored : (2 << 16) - stored;
}

int32_t ClampInt32(int64_t v) {
  return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(v, INT32_MAX), INT32_MIN));
}

} // namespace

void SwH264SetQp(SwH264Layer *layer, int32_t qp) {
  int32_t q = std::min(qp, layer->params.qp_max);
  q = std::max(q, layer->params.qp_min);
  q = std::min(q, 51);
  if (q == layer->qp)
    return;
  layer->qp = q;
  const bool intra_slice = layer->slice_type == 2;
  SwH264BuildQuant(&layer->quant_luma, q, intra_slice);
  SwH264BuildQuant(&layer->quant_chroma, SwH264ChromaQp(q), intra_slice);
}

SwH264PictureKind SwH264PictureKindOf(bool intra, bool other_ref, bool stored) {
  return intra       ? kPictureIntra
         : other_ref ? kPictureOtherReference
         : stored    ? kPicturePredicted
                     : kPictureNotStored;
}

void SwH264RateControlFrameStart(SwH264Layer *layer, SwH264PictureKind kind) {
  SwH264RateState &rc = layer->rate;
  const bool intra = kind == kPictureIntra, other_ref = kind == kPictureOtherReference;
  const int64_t g = std::min<uint32_t>(static_cast<uint32_t>(layer->config.key_interval) - 1u, 63u);
  const int64_t b = 8 * int64_t{layer->params.target_bytes};
  const int64_t v = layer->config.buffer_bytes;
  const int64_t m = layer->mb_count;
  int i = 0;
  while (i < 40 && m * (g * kRateP[i] + kRateI[i]) > (g + 1) * b)
    ++i;
  // What an intra picture costs over a predicted one: learned once both kinds have been coded,
  // else the table's guess; capped so that no key frame takes more than a few pictures' budget.
  const int64_t r = rc.models[kPictureIntra].learned && rc.models[kPicturePredicted].learned
                        ? RatioOver(rc, kPictureIntra, kMaxIntraRatio)
                        : std::min((int64_t{kRateI[i]} << 16) / kRateP[i], kMaxIntraRatio);
  const int64_t bp = g == 0 ? 0 : ((b * (g + 1)) << 16) / ((g << 16) + r);
  const int64_t spend = (bp * AlternationShare(rc, kind)) >> 16;
  const int64_t floor_level = std::min(b, 8 * v / 16);
  const int64_t steering = rc.steering_fullness;
  int64_t planned = rc.planned_level;
  int64_t excess;
  if (intra) {
    excess = ((r * bp) >> 16) - b;
  } else if (other_ref) {
    const int64_t ratio = rc.models[kPictureOtherReference].learned
                              ? RatioOver(rc, kPictureOtherReference, kMaxOtherRatio)
                              : (1 << 16) + (r - (1 << 16)) / 8;
    excess = ((bp * ratio) >> 16) - b;
  } else {
    excess = spend - b + ((planned - steering) >> kSteeringShift);
  }
  if (v != 0)
    excess = std::min(excess, 7 * v - rc.fullness);
  int64_t target = b + excess;
  target = std::min(target, 16 * b);
  target = std::max(target, b / 4);
  if (intra || other_ref)
    planned = steering - b + target;
  planned = std::max(planned + spend - b, floor_level);
  rc.picture_target = ClampInt32(target);
  rc.planned_level = ClampInt32(planned);

  // A predicted picture refines the last stored one, so that one's mean QP is what it moves
  // from: under macroblock control the last macroblock's QP can lie far either side of it.
  const int32_t previous_qp = AnyLearned(rc) ? rc.reference_qp : layer->last_qp;
  int32_t qp;
  int32_t wanted = previous_qp;
  if (layer->config.mb_rate_control && layer->frame_counter != 0) {
    qp = rc.average_qp / 256;
  } else {
    if (AnyLearned(rc))
      qp = ModelQp(rc, kind, target, m);
    else
      qp = TableQp(other_ref ? kRowMixed : intra ? kRowIntra : kRowP, target, m);
    if (other_ref)
      qp = std::max(qp, previous_qp);
    wanted = qp;
    if (previous_qp > qp + 1)
      qp = std::max((qp + previous_qp + 1) / 2, previous_qp - kMaxQpFall);
    // Once the model knows the content, a rise beyond a few steps of a picture that refines the
    // last one is left to the macroblock control below, which stops where the bits do. An intra
    // picture or one from an older slot codes far more than the last one did, so it starts
    // where its model says: the rows coded before the control caught up cost several budgets.
    if (AnyLearned(rc) && !intra && !other_ref)
      qp = std::min(qp, previous_qp + kMaxQpRise);
  }
  layer->qp = 0;
  SwH264SetQp(layer, qp);
  rc.average_qp = 256 * layer->qp;
  layer->last_qp = layer->qp;
  // The QP follows the bits macroblock by macroblock where nothing says well what the picture
  // will cost: intra pictures, a kind not coded before, a QP far from the last picture's. One
  // picture many times its target would hold up every picture behind it.
  const bool uncertain =
      intra || !rc.models[kind].learned || std::abs(wanted - previous_qp) > kSteadyQpStep;
  rc.mb_control = (layer->config.mb_rate_control || uncertain) &&
                  layer->params.qp_min < std::min(layer->params.qp_max, 51);
  rc.first_mb = 0;
  rc.qp_sum = 0;
  rc.mb_error = 0;
}

void SwH264RateControlMbUpdate(SwH264Layer *layer) {
  SwH264RateState &rc = layer->rate;
  rc.qp_sum += layer->qp;
  // Paced from the slice's own first macroblock, so that a slice context starts on its line.
  const int64_t n = int64_t{layer->mbw} * layer->end_row - rc.first_mb;
  const int64_t bits = 8 * int64_t{layer->output_length} + layer->writer.BitCount() + 1;
  const int64_t error = n * bits - int64_t{rc.picture_target} * (layer->mb_index - rc.first_mb);
  const int64_t change = error - rc.mb_error;
  rc.mb_error = error;
  int32_t qp = layer->qp;
  if (error > 0 && change > 0) {
    if (rc.stability < 3)
      qp += 1;
    rc.stability = 0;
  } else if (error < 0 && change < 0) {
    if (rc.stability < 3)
      qp -= 1;
    rc.stability = 0;
  } else {
    rc.stability += 1;
  }
  rc.average_qp += qp - rc.average_qp / 256;
  qp = std::min(qp, layer->last_qp + 3);
  qp = std::max(qp, layer->last_qp - 3);
  SwH264SetQp(layer, qp);
}

void SwH264RateControlFrameDone(SwH264Layer *layer, SwH264PictureKind kind, bool skipped) {
  SwH264RateState &rc = layer->rate;
  const int64_t m = layer->mb_count;
  const int64_t b = 8 * int64_t{layer->params.target_bytes};
  const int32_t qp256 = rc.mb_control && !skipped
                            ? static_cast<int32_t>(int64_t{rc.qp_sum} * kOne / m)
                            : layer->qp * kOne;
  if (!skipped)
    Learn(&rc, kind, 8 * int64_t{layer->output_length}, qp256, m);
  if (kind != kPictureNotStored)
    rc.reference_qp = (qp256 + kOne / 2) / kOne;
  const int64_t spent = 8 * int64_t{layer->output_length} - b;
  rc.steering_fullness = ClampInt32(
      std::min(std::max(int64_t{rc.steering_fullness} + spent, rc.planned_level - kMaxCredit * b),
               rc.planned_level + kMaxDebt * b));
  const int64_t v = layer->config.buffer_bytes;
  int64_t fullness = rc.fullness + spent;
  if (v == 0) {
    rc.fullness = 0;
    return;
  }
  if (fullness < 0) {
    if (layer->config.filler) {
      const int64_t count = std::max<int64_t>(1, (-fullness + 7) / 8);
      fullness += 8 * int64_t{SwH264WriteFiller(layer, static_cast<int32_t>(count))};
    } else {
      fullness = 0;
    }
  }
  if (fullness > 8 * v && !layer->config.buffer_overflow_allowed)
    fullness = 8 * v;
  rc.fullness = ClampInt32(fullness);
  // The buffer holds what the channel has still to carry. Debt beyond the plan that it no longer
  // holds has been carried: paid again, it starved the second after a key frame whose buffer
  // had long drained.
  rc.steering_fullness =
      ClampInt32(std::min<int64_t>(rc.steering_fullness, int64_t{rc.planned_level} + rc.fullness));
}
