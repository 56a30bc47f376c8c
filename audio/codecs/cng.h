// Comfort-noise instances: created and initialised for the comfort-noise rows and handed on in
// their decoder definition; the system never codes comfort noise itself.
#ifndef AUDIO_CODECS_CNG_H_
#define AUDIO_CODECS_CNG_H_

#include <cstdint>

namespace webrtc {

constexpr int kCngMaxLpcOrder = 12;

struct CngDecInst {
  uint32_t seed;
  int32_t energy;
  int32_t target_energy;
  int16_t reflection[kCngMaxLpcOrder + 1];
  int16_t target_reflection[kCngMaxLpcOrder + 1];
  int16_t filter_state[kCngMaxLpcOrder + 1];
  int16_t excitation_state[kCngMaxLpcOrder + 1];
  int16_t previous_reflection[kCngMaxLpcOrder + 1];
  int16_t scratch[kCngMaxLpcOrder + 1];
  int16_t lpc_order;
  int16_t scale;
  int16_t scale_shift;
  int16_t update_count;
  int16_t error_code;
  int16_t initialised;
};

struct CngEncInst {
  int16_t error_code;
  int16_t initialised;
};

// Store a new instance (error code and init flag 0) in *instance and return 0; -1 with null
// when it cannot be allocated.
int16_t Cng_CreateEnc(CngEncInst **instance);
int16_t Cng_CreateDec(CngDecInst **instance);
// Zero-fills the instance, then seed 7777, LPC order 5, init flag 1; 0, or -1 for null.
int16_t Cng_InitDec(CngDecInst *instance);
// Null is ignored.
void Cng_FreeEnc(CngEncInst *instance);
void Cng_FreeDec(CngDecInst *instance);

} // namespace webrtc

#endif // AUDIO_CODECS_CNG_H_
