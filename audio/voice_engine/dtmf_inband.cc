#include "audio/voice_engine/dtmf_inband.h"

namespace webrtc {

namespace {

// Q14 oscillator tables in the frequency order 697, 770, 852, 941, 1209, 1336, 1477, 1633 Hz:
// 2cos(2 pi f / fs) and sin(2 pi f / fs).
constexpr int16_t kCoefficients8k[8] = {27978, 26956, 25701, 24219, 19073, 16325, 13085, 9314};
constexpr int16_t kCoefficients16k[8] = {31548, 31281, 30951, 30556, 29144, 28361, 27409, 26258};
constexpr int16_t kCoefficients32k[8] = {32462, 32394, 32311, 32210, 31849, 31647, 31400, 31098};
constexpr int16_t kStart8k[8] = {8527, 9315, 10163, 11036, 13322, 14206, 15021, 15708};
constexpr int16_t kStart16k[8] = {4429, 4879, 5380, 5918, 7490, 8207, 8979, 9801};
constexpr int16_t kStart32k[8] = {2235, 2468, 2728, 3010, 3853, 4249, 4685, 5164};

// Q14 gain for 0..36 dB.
constexpr int16_t kAttenuation[37] = {
    16141, 14386, 12821, 11427, 10184, 9077, 8090, 7210, 6426, 5727, 5104, 4549, 4054,
    3614,  3221,  2870,  2558,  2280,  2032, 1811, 1614, 1439, 1282, 1143, 1018, 908,
    809,   721,   643,   573,   510,   455,  405,  361,  322,  287,  256};

// Row (0..3) and column (4..7) table index of each event 0..15.
constexpr int kRow[16] = {3, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 0, 1, 2, 3};
constexpr int kColumn[16] = {5, 4, 5, 6, 4, 5, 6, 4, 5, 6, 4, 6, 7, 7, 7, 7};

} // namespace

DtmfInband::DtmfInband() : lock_(CriticalSectionWrapper::CreateCriticalSection()) {}

int DtmfInband::AddTone(uint8_t event_code, int32_t length_ms, int32_t attenuation_db) {
  CriticalSectionScoped lock(lock_.get());
  if (event_code > 15 || attenuation_db < 0 || attenuation_db > 36)
    return -1;
  reinit_ = true;
  frame_length_ = static_cast<int16_t>(sample_rate_ / 100);
  event_code_ = event_code;
  attenuation_db_ = static_cast<int16_t>(attenuation_db);
  length_ms_ = length_ms;
  remaining_samples_ = (sample_rate_ / 1000) * length_ms;
  return 0;
}

int DtmfInband::ResetTone() {
  CriticalSectionScoped lock(lock_.get());
  reinit_ = true;
  frame_length_ = static_cast<int16_t>(sample_rate_ / 100);
  remaining_samples_ = (sample_rate_ / 1000) * length_ms_;
  return 0;
}

int DtmfInband::SetSampleRate(uint16_t rate) {
  if (rate != 8000 && rate != 16000 && rate != 32000)
    return -1;
  CriticalSectionScoped lock(lock_.get());
  sample_rate_ = rate;
  return 0;
}

int DtmfInband::GetSampleRate(uint16_t &rate) {
  CriticalSectionScoped lock(lock_.get());
  rate = sample_rate_;
  return 0;
}

bool DtmfInband::IsAddingTone() {
  CriticalSectionScoped lock(lock_.get());
  return remaining_samples_ > 0;
}

int DtmfInband::Get10msTone(int16_t output[kMaxFrameSamples], uint16_t &length) {
  CriticalSectionScoped lock(lock_.get());
  if (sample_rate_ != 8000 && sample_rate_ != 16000 && sample_rate_ != 32000)
    return -1;
  Generate(output, frame_length_);
  remaining_samples_ -= frame_length_;
  length = static_cast<uint16_t>(frame_length_);
  return 0;
}

void DtmfInband::Generate(int16_t *output, int count) {
  const int16_t *coefficients = kCoefficients8k;
  const int16_t *start = kStart8k;
  if (sample_rate_ == 16000) {
    coefficients = kCoefficients16k;
    start = kStart16k;
  } else if (sample_rate_ == 32000) {
    coefficients = kCoefficients32k;
    start = kStart32k;
  }
  const int row = kRow[event_code_];
  const int column = kColumn[event_code_];
  if (reinit_) {
    low_[0] = start[row];
    low_[1] = 0;
    high_[0] = start[column];
    high_[1] = 0;
    reinit_ = false;
  }
  const int32_t gain = kAttenuation[attenuation_db_];
  for (int i = 0; i < count && i < kMaxFrameSamples; ++i) {
    const int32_t low = ((coefficients[row] * low_[1] + 8192) >> 14) - low_[0];
    low_[0] = low_[1];
    low_[1] = static_cast<int16_t>(low);
    const int32_t high = ((coefficients[column] * high_[1] + 8192) >> 14) - high_[0];
    high_[0] = high_[1];
    high_[1] = static_cast<int16_t>(high);
    const int32_t mixed = (high * 32768 + low * 23171 + 16384) >> 15;
    output[i] = static_cast<int16_t>((gain * mixed + 8192) >> 14);
  }
}

} // namespace webrtc
