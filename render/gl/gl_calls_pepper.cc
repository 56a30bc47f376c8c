// The GL seam over the host's "PPB_OpenGLES2;1.0" on the thread's current 3D context (set with
// glSetCurrentContextPPAPI). Without the host's interface every call does nothing and answers 0.
#include "platform/pepper/gles2_binding.h"
#include "render/gl/gl_calls.h"

namespace webrtc {
namespace gl {
namespace {

template <class Result, class Call> Result CallHost(const Call &call) {
  const PPB_OpenGLES2 *host = pp::GLES2Interface();
  if (host == nullptr) {
    return Result();
  }
  return call(*host, glGetCurrentContextPPAPI());
}

} // namespace

#define TELVO_GL_WITH_HOST(...) (context __VA_OPT__(, ) __VA_ARGS__)
#define TELVO_GL_DEFINE(result, name, parameters, arguments)                                       \
  result name parameters {                                                                         \
    return CallHost<result>([&](const PPB_OpenGLES2 &host, PP_Resource context) {                  \
      return host.name TELVO_GL_WITH_HOST arguments;                                               \
    });                                                                                            \
  }
TELVO_GL_CALLS(TELVO_GL_DEFINE)
#undef TELVO_GL_DEFINE
#undef TELVO_GL_WITH_HOST

} // namespace gl
} // namespace webrtc
