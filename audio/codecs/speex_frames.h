// Counts the Speex frames of a payload without decoding it, by walking the frame headers of
// the Speex bit stream (narrow-band frames with their wide-band layers, in-band requests, the
// terminator). Pure function over the payload bytes.
#ifndef AUDIO_CODECS_SPEEX_FRAMES_H_
#define AUDIO_CODECS_SPEEX_FRAMES_H_

#include <cstdint>

namespace webrtc {

// The number of frames in the payload, or -1 when a header is invalid or a frame is cut off.
int SpeexFrameCount(const uint8_t *payload, int length);

} // namespace webrtc

#endif // AUDIO_CODECS_SPEEX_FRAMES_H_
