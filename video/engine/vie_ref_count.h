// The reference count of one of the video engine's sub-interfaces: the same counted lock the
// voice engine's sub-interfaces carry. Any thread.
#ifndef VIDEO_ENGINE_VIE_REF_COUNT_H_
#define VIDEO_ENGINE_VIE_REF_COUNT_H_

#include "base/voe_ref_count.h"

namespace webrtc {

using ViERefCount = voe::RefCount;

// A sub-interface's Release: the new count, or -1 (and the count back at 0) for a release
// without a reference.
int ReleaseInterface(ViERefCount &count);

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_REF_COUNT_H_
