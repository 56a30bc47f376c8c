/*
 * Creates the one recursive mutex on the first call, thread-safely.
 */
#include "render/module/gl_gate.h"

namespace webrtc {

std::recursive_mutex &GlGate() {
  static std::recursive_mutex gate;
  return gate;
}

} // namespace webrtc
