// An unnormalised complex FFT for one power-of-two size: radix-4 butterflies, with one radix-2
// stage when the size is not a power of four. Forward uses the kernel e^(-i·2π·n·k/N), inverse
// e^(+i·2π·n·k/N), so Inverse(Forward(x)) = N·x. Tables are built at construction; a transform
// allocates nothing. A plain value owned by one thread.
#ifndef AUDIO_PROCESSING_COMPLEX_FFT_H_
#define AUDIO_PROCESSING_COMPLEX_FFT_H_

#include <complex>
#include <vector>

namespace webrtc {

class ComplexFft {
public:
  // `size` is a power of two of at least 2.
  explicit ComplexFft(int size);

  int size() const { return size_; }
  void Forward(std::complex<float> *data) const { Transform(data, -1); }
  void Inverse(std::complex<float> *data) const { Transform(data, +1); }

private:
  void Transform(std::complex<float> *data, int sign) const;

  int size_;
  std::vector<int> bit_reversal_;
  // cos and sin of θ, 2θ and 3θ for θ = 2π·i / size, i < size / 4.
  std::vector<std::complex<double>> twiddles_[3];
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_COMPLEX_FFT_H_
