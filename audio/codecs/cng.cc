/*
 * Allocates comfort-noise records with calloc and releases them with free, so a record must come
 * from its Create call; a decoder record holds its starting values only once Cng_InitDec has run
 * on it.
 */
#include "audio/codecs/cng.h"

#include <cstdlib>
#include <cstring>

namespace webrtc {
namespace {

template <typename Instance> int16_t CreateZeroed(Instance **instance) {
  if (instance == nullptr) {
    return -1;
  }
  *instance = static_cast<Instance *>(std::calloc(1, sizeof(Instance)));
  return *instance != nullptr ? 0 : -1;
}

} // namespace

int16_t Cng_CreateEnc(CngEncInst **instance) { return CreateZeroed(instance); }

int16_t Cng_CreateDec(CngDecInst **instance) { return CreateZeroed(instance); }

int16_t Cng_InitDec(CngDecInst *instance) {
  if (instance == nullptr) {
    return -1;
  }
  // The clearing comes first because it would wipe the three values stored below.
  std::memset(instance, 0, sizeof(*instance));
  instance->seed = 7777;
  instance->lpc_order = 5;
  instance->initialised = 1;
  return 0;
}

void Cng_FreeEnc(CngEncInst *instance) { std::free(instance); }

void Cng_FreeDec(CngDecInst *instance) { std::free(instance); }

} // namespace webrtc
