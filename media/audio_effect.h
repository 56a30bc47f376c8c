// The voice effect a recording or the outgoing sound is changed with; its values pass through
// from the page by number. A plain value.
#ifndef MEDIA_AUDIO_EFFECT_H_
#define MEDIA_AUDIO_EFFECT_H_

#include <cstdint>

namespace voip {

enum e_AudioEffect : int32_t {};

} // namespace voip

#endif // MEDIA_AUDIO_EFFECT_H_
