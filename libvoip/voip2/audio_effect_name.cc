#include "libvoip/voip2/audio_effect_name.h"

#include <strings.h>

#include <cstring>

namespace voip2 {
namespace {

// Effect n is kEffectNames[n - 1].
const char *const kEffectNames[] = {
    "CHORUS",  "ECHO",    "ENHANCER", "EXCITER",  "FLANGER",  "FULLWAVE_RECTIFIER",
    "HALFWAVE_RECTIFIER", "MOORER_REVERB",        "NETWORK_REVERB",   "PHASER",
    "SLAPBACK", "TREMOLO", "WAHWAH",  "OLD_PHONE", "DEESSER", "TROLL_VOICE",
};

} // namespace

voip::e_AudioEffect AudioEffectFromName(const std::string &name) {
  int value = 1;
  for (const char *known : kEffectNames) {
    // The length check keeps a name with a zero byte inside from matching its prefix.
    if (name.size() == std::strlen(known) && strcasecmp(name.c_str(), known) == 0)
      return static_cast<voip::e_AudioEffect>(value);
    ++value;
  }
  return static_cast<voip::e_AudioEffect>(0);
}

} // namespace voip2
