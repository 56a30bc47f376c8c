// The voice effects by the names the mask properties give them. A pure function, any thread.
#ifndef LIBVOIP_VOIP2_AUDIO_EFFECT_NAME_H_
#define LIBVOIP_VOIP2_AUDIO_EFFECT_NAME_H_

#include <string>

#include "libvoip/voip2/voip_types.h"

namespace voip2 {

// Names compare without regard to case; a name outside the table is effect 0 (none).
voip::e_AudioEffect AudioEffectFromName(const std::string &name);

} // namespace voip2

#endif // LIBVOIP_VOIP2_AUDIO_EFFECT_NAME_H_
