// The GL seam over the system's libGLESv2 on the thread's current EGL context.
#include "render/gl/gl_calls.h"

namespace webrtc {
namespace gl {

#define TELVO_GL_DEFINE(result, name, parameters, arguments)                                       \
  result name parameters { return ::gl##name arguments; }
TELVO_GL_CALLS(TELVO_GL_DEFINE)
#undef TELVO_GL_DEFINE

} // namespace gl
} // namespace webrtc
