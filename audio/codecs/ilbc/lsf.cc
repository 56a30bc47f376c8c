#include "audio/codecs/ilbc/lsf.h"

#include <cmath>
#include <cstring>

#include "audio/codecs/ilbc/signal_filters.h"

namespace webrtc {
namespace ilbc {
namespace {

constexpr int kHalfOrder = kLpcOrder / 2;
constexpr double kTwoPi = 2 * M_PI;

// The stability check's spacing (about 50 Hz), its step and its bounds (0 and 4000 Hz).
constexpr float kMinSpacing = 0.039f;
constexpr float kSpacingStep = 0.0195f;
constexpr float kLowestLsf = 0.01f;
constexpr float kHighestLsf = 3.14f;
constexpr int kStabilityPasses = 2;

// Grid on which the root search looks for sign changes, and the bisection steps after.
constexpr int kRootGrid = 512;
constexpr int kBisections = 40;

// The symmetric polynomial of degree 10 that remains of A(z) +- z^-11 A(1/z) once its trivial
// root at z = -+1 is divided out, as the real function 2 sum_m d[m] cos((5 - m) w) + d[5].
struct SymmetricPolynomial {
  double d[kHalfOrder + 1];
  double At(double w) const {
    double value = d[kHalfOrder];
    for (int m = 0; m < kHalfOrder; ++m)
      value += 2 * d[m] * std::cos((kHalfOrder - m) * w);
    return value;
  }
};

SymmetricPolynomial Reduced(const float *a, int sign) {
  SymmetricPolynomial poly;
  double previous = 0;
  for (int k = 0; k <= kHalfOrder; ++k) {
    const double mirrored = k == 0 ? 0 : a[kLpcLength - k];
    const double c = a[k] + sign * mirrored;
    // Dividing by (1 + z^-1) for the sum and (1 - z^-1) for the difference.
    poly.d[k] = c - sign * previous;
    previous = poly.d[k];
  }
  return poly;
}

double Root(const SymmetricPolynomial &poly, double low, double high) {
  double value_low = poly.At(low);
  for (int step = 0; step < kBisections; ++step) {
    const double middle = 0.5 * (low + high);
    const double value = poly.At(middle);
    if ((value < 0) == (value_low < 0)) {
      low = middle;
      value_low = value;
    } else {
      high = middle;
    }
  }
  return 0.5 * (low + high);
}

// Multiplies the polynomial p (degree `degree`) by 1 - 2 cos(w) z^-1 + z^-2.
void MultiplyQuadratic(double *p, int degree, double w) {
  const double c = -2 * std::cos(w);
  for (int k = degree + 2; k >= 0; --k) {
    double value = k <= degree ? p[k] : 0;
    if (k >= 1 && k - 1 <= degree)
      value += c * p[k - 1];
    if (k >= 2 && k - 2 <= degree)
      value += p[k - 2];
    p[k] = value;
  }
}

void Interpolate(const float *first, const float *second, float weight, float *out) {
  const float other = 1.0f - weight;
  for (int k = 0; k < kLpcOrder; ++k)
    out[k] = weight * first[k] + other * second[k];
}

} // namespace

void LsfToLpc(const float *lsf, float *a) {
  // In cycles per sample; ill-conditioned ends spread the vector evenly between them.
  double f[kLpcOrder];
  for (int k = 0; k < kLpcOrder; ++k)
    f[k] = lsf[k] / kTwoPi;
  if (f[0] <= 0 || f[kLpcOrder - 1] >= 0.5) {
    if (f[0] <= 0)
      f[0] = 0.022;
    if (f[kLpcOrder - 1] >= 0.5)
      f[kLpcOrder - 1] = 0.499;
    const double step = (f[kLpcOrder - 1] - f[0]) / (kLpcOrder - 1);
    for (int k = 1; k < kLpcOrder; ++k)
      f[k] = f[k - 1] + step;
  }
  // P(z) = (1 + z^-1) prod over the even LSFs, Q(z) = (1 - z^-1) prod over the odd ones.
  double p[kLpcLength + 1] = {1, 1};
  double q[kLpcLength + 1] = {1, -1};
  for (int k = 0; k < kHalfOrder; ++k) {
    MultiplyQuadratic(p, 1 + 2 * k, kTwoPi * f[2 * k]);
    MultiplyQuadratic(q, 1 + 2 * k, kTwoPi * f[2 * k + 1]);
  }
  for (int k = 0; k < kLpcLength; ++k)
    a[k] = static_cast<float>(0.5 * (p[k] + q[k]));
  a[0] = 1;
}

bool LpcToLsf(const float *a, float *lsf) {
  const SymmetricPolynomial sum = Reduced(a, 1);
  const SymmetricPolynomial difference = Reduced(a, -1);
  double roots[2][kHalfOrder];
  int found[2] = {0, 0};
  const SymmetricPolynomial *polys[2] = {&sum, &difference};
  double previous_w = 0;
  double previous[2] = {sum.At(0), difference.At(0)};
  for (int step = 1; step <= kRootGrid; ++step) {
    const double w = M_PI * step / kRootGrid;
    for (int which = 0; which < 2; ++which) {
      const double value = polys[which]->At(w);
      if ((value < 0) != (previous[which] < 0) && found[which] < kHalfOrder)
        roots[which][found[which]++] = Root(*polys[which], previous_w, w);
      previous[which] = value;
    }
    previous_w = w;
  }
  if (found[0] != kHalfOrder || found[1] != kHalfOrder)
    return false;
  float out[kLpcOrder];
  for (int k = 0; k < kHalfOrder; ++k) {
    out[2 * k] = static_cast<float>(roots[0][k]);
    out[2 * k + 1] = static_cast<float>(roots[1][k]);
  }
  for (int k = 1; k < kLpcOrder; ++k) {
    if (out[k] <= out[k - 1])
      return false;
  }
  std::memcpy(lsf, out, sizeof(out));
  return true;
}

void QuantizeLsf(const float *lsf, int *indices, float *quantized) {
  const float *codebook = kLsfCodebook;
  int position = 0;
  for (int split = 0; split < kLsfSplits; ++split) {
    const int dims = kLsfSplitDims[split];
    int best = 0;
    float best_distance = 0;
    for (int vector = 0; vector < kLsfSplitSizes[split]; ++vector) {
      float distance = 0;
      for (int k = 0; k < dims; ++k) {
        const float error = lsf[position + k] - codebook[vector * dims + k];
        distance += error * error;
      }
      if (vector == 0 || distance < best_distance) {
        best = vector;
        best_distance = distance;
      }
    }
    indices[split] = best;
    std::memcpy(quantized + position, codebook + best * dims, sizeof(float) * dims);
    codebook += kLsfSplitSizes[split] * dims;
    position += dims;
  }
}

void DequantizeLsf(const int *indices, float *lsf) {
  const float *codebook = kLsfCodebook;
  int position = 0;
  for (int split = 0; split < kLsfSplits; ++split) {
    const int dims = kLsfSplitDims[split];
    std::memcpy(lsf + position, codebook + indices[split] * dims, sizeof(float) * dims);
    codebook += kLsfSplitSizes[split] * dims;
    position += dims;
  }
}

void StabilizeLsf(float *lsf, int vectors) {
  for (int pass = 0; pass < kStabilityPasses; ++pass) {
    for (int vector = 0; vector < vectors; ++vector) {
      float *v = lsf + vector * kLpcOrder;
      for (int k = 0; k < kLpcOrder - 1; ++k) {
        if (v[k + 1] - v[k] < kMinSpacing) {
          if (v[k + 1] < v[k]) {
            v[k + 1] = v[k] + kSpacingStep;
            v[k] = v[k + 1] - kSpacingStep;
          } else {
            v[k] -= kSpacingStep;
            v[k + 1] += kSpacingStep;
          }
        }
        if (v[k] < kLowestLsf)
          v[k] = kLowestLsf;
        if (v[k] > kHighestLsf)
          v[k] = kHighestLsf;
      }
    }
  }
}

void SubBlockFilters(const FrameShape &shape, const float *previous, const float *current,
                     float expand, float *filters) {
  const float *weights = shape.lsf_vectors == 2 ? kLsfWeights30Ms : kLsfWeights20Ms;
  for (int sub = 0; sub < shape.sub_blocks; ++sub) {
    // 30 ms frames blend the previous frame into the first sub-block only, then go from the
    // first vector to the second; 20 ms frames go from the previous frame to their one vector.
    const bool from_previous = shape.lsf_vectors == 1 || sub == 0;
    const float *first = from_previous ? previous : current;
    const float *second = from_previous ? current : current + kLpcOrder;
    float lsf[kLpcOrder];
    Interpolate(first, second, weights[sub], lsf);
    float *filter = filters + sub * kLpcLength;
    LsfToLpc(lsf, filter);
    if (expand != 0)
      BandwidthExpand(filter, expand, filter);
  }
}

} // namespace ilbc
} // namespace webrtc
