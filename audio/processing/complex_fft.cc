#include "audio/processing/complex_fft.h"

#include <cmath>
#include <utility>

namespace webrtc {

ComplexFft::ComplexFft(int size) : size_(size), bit_reversal_(size) {
  int bits = 0;
  while ((1 << bits) < size)
    ++bits;
  for (int i = 0; i < size; ++i) {
    int reversed = 0;
    for (int b = 0; b < bits; ++b)
      reversed |= ((i >> b) & 1) << (bits - 1 - b);
    bit_reversal_[i] = reversed;
  }
  const int quarter = size / 4 > 0 ? size / 4 : 1;
  for (int m = 0; m < 3; ++m) {
    twiddles_[m].resize(quarter);
    for (int i = 0; i < quarter; ++i) {
      const double angle = 2.0 * M_PI * (m + 1) * i / size;
      twiddles_[m][i] = {std::cos(angle), std::sin(angle)};
    }
  }
}

// Decimation in time on bit-reversed input: after the optional radix-2 stage, each radix-4 stage
// merges four neighbouring transforms of length L into one of length 4L. In bit-reversed order
// the four blocks hold the inputs n ≡ 0, 2, 1, 3 (mod 4) of the merged transform.
void ComplexFft::Transform(std::complex<float> *data, int sign) const {
  for (int i = 0; i < size_; ++i)
    if (i < bit_reversal_[i])
      std::swap(data[i], data[bit_reversal_[i]]);

  int length = 1;
  int bits = 0;
  while ((1 << bits) < size_)
    ++bits;
  if (bits % 2 == 1) {
    for (int i = 0; i < size_; i += 2) {
      const std::complex<float> a = data[i], b = data[i + 1];
      data[i] = a + b;
      data[i + 1] = a - b;
    }
    length = 2;
  }

  const std::complex<double> rotate_quarter(0, sign); // e^(sign·i·π/2)
  for (; length < size_; length *= 4) {
    const int stride = size_ / (4 * length);
    for (int start = 0; start < size_; start += 4 * length) {
      for (int k = 0; k < length; ++k) {
        const int t = k * stride;
        const std::complex<double> w1(twiddles_[0][t].real(), sign * twiddles_[0][t].imag());
        const std::complex<double> w2(twiddles_[1][t].real(), sign * twiddles_[1][t].imag());
        const std::complex<double> w3(twiddles_[2][t].real(), sign * twiddles_[2][t].imag());
        std::complex<float> *block = data + start + k;
        const std::complex<double> a0(block[0]);
        const std::complex<double> a2 = w2 * std::complex<double>(block[length]);
        const std::complex<double> a1 = w1 * std::complex<double>(block[2 * length]);
        const std::complex<double> a3 = w3 * std::complex<double>(block[3 * length]);
        const std::complex<double> sum02 = a0 + a2, diff02 = a0 - a2;
        const std::complex<double> sum13 = a1 + a3, diff13 = (a1 - a3) * rotate_quarter;
        block[0] = std::complex<float>(sum02 + sum13);
        block[length] = std::complex<float>(diff02 + diff13);
        block[2 * length] = std::complex<float>(sum02 - sum13);
        block[3 * length] = std::complex<float>(diff02 - diff13);
      }
    }
  }
}

} // namespace webrtc
