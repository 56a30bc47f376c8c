// Shader and program building for the GL renderers, and the texture parameters they all use.
// Draw thread, with the view's context current.
#ifndef RENDER_GL_GL_SHADERS_H_
#define RENDER_GL_GL_SHADERS_H_

#include <GLES2/gl2.h>

namespace webrtc {

// The shader, or 0 when it does not compile.
GLuint CompileShader(GLenum type, const char *source);
// The linked program, or 0. The shaders are deleted once linked (the program keeps them).
GLuint CreateProgram(const char *vertex_source, const char *fragment_source);
// LINEAR filters and CLAMP_TO_EDGE wraps for the bound 2D texture.
void SetTextureParams();

} // namespace webrtc

#endif // RENDER_GL_GL_SHADERS_H_
