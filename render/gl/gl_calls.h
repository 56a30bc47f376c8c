// The one seam through which the renderers reach OpenGL ES 2. Each plugin links one
// implementation: the host's GL interface on the view's current 3D context, or the system's
// libGLESv2 on the current EGL context. Call on the thread whose context is current.
#ifndef RENDER_GL_GL_CALLS_H_
#define RENDER_GL_GL_CALLS_H_

#include <GLES2/gl2.h>

#include "platform/pepper/gles2_calls.h"

#define TELVO_GL_CALLS(X) PPB_GLES2_CALLS(X)

namespace webrtc {
namespace gl {

#define TELVO_GL_DECLARE(result, name, parameters, arguments) result name parameters;
TELVO_GL_CALLS(TELVO_GL_DECLARE)
#undef TELVO_GL_DECLARE

} // namespace gl
} // namespace webrtc

#endif // RENDER_GL_GL_CALLS_H_
