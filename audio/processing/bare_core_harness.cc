#include "audio/processing/bare_core_harness.h"

#include <algorithm>
#include <cmath>

#include "audio/processing/band_split_routines.h"
#include "audio/processing/echo_canceller_core.h"
#include "audio/processing/echo_path_fixture.h"
#include "audio/processing/mobile_echo_core.h"

namespace webrtc {
namespace test {
namespace {

constexpr int kMaxBand = 160;

int16_t Saturated(float value) {
  return static_cast<int16_t>(std::lround(std::clamp(value, -32768.0f, 32767.0f)));
}

} // namespace

BareCoreHarness::BareCoreHarness(int rate, Echo echo)
    : rate_(rate), band_samples_(rate == 32000 ? 160 : rate / 100), echo_(echo),
      qmf_(BandSplitRoutines::Get()), canceller_(EchoCancellerCore::Get()),
      mobile_(MobileEchoCore::Get()) {
  if (qmf_ == nullptr || canceller_ == nullptr || mobile_ == nullptr)
    return;
  if (echo_ == Echo::kCanceller) {
    handle_ = canceller_->create();
    canceller_->init(handle_, rate_, 48000);
    canceller_->set_config(handle_, AecCoreConfig{1, 0, 0, 0});
  } else {
    handle_ = mobile_->create();
    mobile_->init(handle_, std::min(rate_, 16000));
    mobile_->set_config(handle_, AecmCoreConfig{1, 3});
  }
}

BareCoreHarness::~BareCoreHarness() {
  if (handle_ == nullptr)
    return;
  if (echo_ == Echo::kCanceller)
    canceller_->free(handle_);
  else
    mobile_->free(handle_);
}

void BareCoreHarness::Split(const int16_t *block, int16_t *low, int16_t *high, int32_t *state1,
                            int32_t *state2) {
  if (rate_ == 32000)
    qmf_->analysis(block, 320, low, high, state1, state2);
  else
    std::copy(block, block + band_samples_, low);
}

void BareCoreHarness::AnalyzeFarEnd(const int16_t *block) {
  int16_t low[kMaxBand], high[kMaxBand];
  int32_t state1[6] = {}, state2[6] = {};
  Split(block, low, high, state1, state2);
  if (echo_ == Echo::kMobile) {
    mobile_->buffer_farend(handle_, low, band_samples_);
    return;
  }
  float far_end[kMaxBand];
  std::copy(low, low + band_samples_, far_end);
  canceller_->buffer_farend(handle_, far_end, band_samples_);
}

void BareCoreHarness::ProcessCapture(int16_t *block, int delay_ms) {
  int16_t low[kMaxBand], high[kMaxBand];
  Split(block, low, high, capture_split_[0], capture_split_[1]);
  if (echo_ == Echo::kMobile) {
    int16_t noisy[kMaxBand];
    std::copy(low, low + band_samples_, noisy);
    mobile_->process(handle_, noisy, nullptr, low, band_samples_, static_cast<int16_t>(delay_ms));
  } else {
    float low_f[kMaxBand], high_f[kMaxBand];
    std::copy(low, low + band_samples_, low_f);
    std::copy(high, high + band_samples_, high_f);
    float *bands[2] = {low_f, high_f};
    canceller_->process(handle_, bands, rate_ == 32000 ? 2 : 1, bands, band_samples_,
                        static_cast<int16_t>(delay_ms), 0);
    for (int i = 0; i < band_samples_; ++i) {
      low[i] = Saturated(low_f[i]);
      high[i] = Saturated(high_f[i]);
    }
  }
  if (rate_ == 32000)
    qmf_->synthesis(low, high, 160, block, capture_join_[0], capture_join_[1]);
  else
    std::copy(low, low + band_samples_, block);
}

double BareCoreHarness::EnhancementDb(int rate, Echo echo, int echo_delay_ms, int stream_delay_ms) {
  BareCoreHarness harness(rate, echo);
  const int delay = std::clamp(stream_delay_ms, 0, 500);
  return RunEchoPath(rate, echo_delay_ms, [&](AudioFrame *far_end, AudioFrame *captured) {
    harness.AnalyzeFarEnd(far_end->data_);
    harness.ProcessCapture(captured->data_, delay);
  });
}

} // namespace test
} // namespace webrtc
