/*
 * Holds the bound GL table in one pointer shared by all threads, and the current context in a
 * separate variable for each thread. Initialising asks the host for the table and stores the
 * answer, terminating clears it, and GLES2Interface hands out whatever is stored at that moment.
 * The two are independent: terminating leaves each thread's current context as it was.
 */
#include "platform/pepper/gles2_binding.h"

#include <atomic>

namespace {

// Atomic because one thread may bind or clear the table while others read it through
// GLES2Interface.
std::atomic<const PPB_OpenGLES2 *> bound_gl{nullptr};
// Starts at 0 in every new thread, so a context made current on one thread is not current on
// another. Only the handle is kept; no reference is taken here.
thread_local PP_Resource current_context = 0;

} // namespace

int32_t glInitializePPAPI(PPB_GetInterface get_browser_interface) {
  // A null function returns early and leaves an earlier binding in place, unlike a host that lacks
  // the interface.
  if (!get_browser_interface)
    return PP_FALSE;
  // The result is stored even when it is null, so a failed second initialisation also drops the
  // table bound by the first.
  bound_gl.store(
      static_cast<const PPB_OpenGLES2 *>(get_browser_interface(PPB_OPENGLES2_INTERFACE_1_0)));
  return bound_gl.load() ? PP_TRUE : PP_FALSE;
}

int32_t glTerminatePPAPI(void) {
  bound_gl.store(nullptr);
  return PP_TRUE;
}

void glSetCurrentContextPPAPI(PP_Resource context) { current_context = context; }

PP_Resource glGetCurrentContextPPAPI(void) { return current_context; }

namespace pp {

const PPB_OpenGLES2 *GLES2Interface() { return bound_gl.load(); }

} // namespace pp
