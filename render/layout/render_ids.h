// The process-wide render ids every render item takes for its streams, and the one lock that every
// window's render module shares. Any thread.
#ifndef RENDER_LAYOUT_RENDER_IDS_H_
#define RENDER_LAYOUT_RENDER_IDS_H_

#include <cstdint>

namespace webrtc {

class CriticalSectionWrapper;

// The next id; the first one, and the first after a reset, is 1.
uint32_t NextRenderId();
// Back to 0, less any id taken between the read and the subtraction.
void ResetRenderIds();
// Lives as long as the process.
CriticalSectionWrapper *SharedRenderLock();

} // namespace webrtc

#endif // RENDER_LAYOUT_RENDER_IDS_H_
