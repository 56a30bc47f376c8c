// The raw video types the Media Foundation preview sink offers and their subtypes, and the
// building of a video media type. Any thread.
#ifndef VIDEO_CAPTURE_MF_VIDEO_TYPE_H_
#define VIDEO_CAPTURE_MF_VIDEO_TYPE_H_

#include <cstdint>

#include "platform/media_foundation/mfapi.h"

namespace webrtc {

// The Media Foundation subtype of a raw type (the first row's for an unknown one), and back
// (-1 for a subtype outside the table).
GUID SubtypeOfRawType(int32_t raw_type);
int32_t RawTypeOfSubtype(const GUID &subtype);
// A video type of `subtype`, the size and the rate (frame rate = fps / 1), samples independent.
IMFMediaType *CreateVideoType(const GUID &subtype, int32_t width, int32_t height, int32_t fps);
// The subtypes of the table in its order, which is the order the sink lists them in.
DWORD VideoSubtypeCount();
GUID VideoSubtypeAt(DWORD index);

} // namespace webrtc

#endif // VIDEO_CAPTURE_MF_VIDEO_TYPE_H_
