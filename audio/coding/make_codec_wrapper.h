// Picks the codec wrapper and codec-table row for a codec description. Stateless; any thread.
#ifndef AUDIO_CODING_MAKE_CODEC_WRAPPER_H_
#define AUDIO_CODING_MAKE_CODEC_WRAPPER_H_

#include <memory>

#include "audio/coding/acm_generic_codec.h"
#include "audio/coding/codec_description.h"

namespace webrtc {

// A new wrapper for the description's name (any case), channels and rate, or null: for a name
// with no wrapper here, a rate the codec lacks, and the codecs this build does not have (iSAC,
// G.722.1).
std::unique_ptr<ACMGenericCodec> MakeCodecWrapper(const CodecDescription &codec, int owner_id);

} // namespace webrtc

#endif // AUDIO_CODING_MAKE_CODEC_WRAPPER_H_
