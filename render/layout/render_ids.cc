/*
 * Hands out ids from one atomic counter and creates the shared lock on first use, in a static that
 * C++ initialises once even under concurrent calls.
 */
#include "render/layout/render_ids.h"

#include <atomic>

#include "base/critical_section_wrapper.h"

namespace webrtc {
namespace {

std::atomic<uint32_t> render_ids{0};

} // namespace

uint32_t NextRenderId() { return render_ids.fetch_add(1) + 1; }

void ResetRenderIds() { render_ids.fetch_sub(render_ids.load()); }

CriticalSectionWrapper *SharedRenderLock() {
  static CriticalSectionWrapper *const lock = CriticalSectionWrapper::CreateCriticalSection();
  return lock;
}

} // namespace webrtc
