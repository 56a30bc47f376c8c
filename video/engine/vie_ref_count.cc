#include "video/engine/vie_ref_count.h"

namespace webrtc {

int ReleaseInterface(ViERefCount &count) {
  const int32_t remaining = count.Decrement();
  if (remaining >= 0)
    return remaining;
  // A stray release must not let the engine go while a holder still has the interface.
  count.Reset();
  return -1;
}

} // namespace webrtc
