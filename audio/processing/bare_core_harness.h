// The reference for the processing module's figures and speed: the library's echo cores driven
// bare through the loader's prototypes (band split, core calls in capture order, band join), with
// no module around them. Test and benchmark support; one thread.
#ifndef AUDIO_PROCESSING_BARE_CORE_HARNESS_H_
#define AUDIO_PROCESSING_BARE_CORE_HARNESS_H_

#include <cstdint>

namespace webrtc {

struct BandSplitRoutines;
struct EchoCancellerCore;
struct MobileEchoCore;

namespace test {

class BareCoreHarness {
public:
  enum class Echo { kCanceller, kMobile };

  // A mono harness at 8, 16 or 32 kHz.
  BareCoreHarness(int rate, Echo echo);
  ~BareCoreHarness();
  BareCoreHarness(const BareCoreHarness &) = delete;
  BareCoreHarness &operator=(const BareCoreHarness &) = delete;

  bool ok() const { return handle_ != nullptr; }
  // One 10 ms far-end block, then one captured block processed in place.
  void AnalyzeFarEnd(const int16_t *block);
  void ProcessCapture(int16_t *block, int delay_ms);

  // The echo return loss enhancement of the bare cores on the test echo path (a clamped delay).
  static double EnhancementDb(int rate, Echo echo, int echo_delay_ms, int stream_delay_ms);

private:
  void Split(const int16_t *block, int16_t *low, int16_t *high, int32_t *state1, int32_t *state2);

  const int rate_;
  const int band_samples_;
  const Echo echo_;
  const BandSplitRoutines *const qmf_;
  const EchoCancellerCore *const canceller_;
  const MobileEchoCore *const mobile_;
  void *handle_ = nullptr;
  int32_t capture_split_[2][6] = {};
  int32_t capture_join_[2][6] = {};
};

} // namespace test
} // namespace webrtc

#endif // AUDIO_PROCESSING_BARE_CORE_HARNESS_H_
