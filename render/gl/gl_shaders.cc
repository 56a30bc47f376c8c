/*
 * Builds GL programs from GLSL text: CreateProgram compiles both stages through CompileShader,
 * links them and reads the link status back. Each failure path deletes what it had created and
 * yields 0, so a caller has one value to test and nothing to clean up.
 */
#include "render/gl/gl_shaders.h"

#include "render/gl/gl_calls.h"

namespace webrtc {

GLuint CompileShader(GLenum type, const char *source) {
  const GLuint shader = gl::CreateShader(type);
  if (shader == 0) {
    return 0;
  }
  // The null length array makes GL read the source up to its terminating zero.
  gl::ShaderSource(shader, 1, &source, nullptr);
  gl::CompileShader(shader);
  GLint compiled = GL_FALSE;
  gl::GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled == GL_TRUE) {
    return shader;
  }
  gl::DeleteShader(shader);
  return 0;
}

GLuint CreateProgram(const char *vertex_source, const char *fragment_source) {
  const GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertex_source);
  if (vertex == 0) {
    return 0;
  }
  const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, fragment_source);
  if (fragment == 0) {
    gl::DeleteShader(vertex);
    return 0;
  }
  GLuint program = gl::CreateProgram();
  if (program != 0) {
    gl::AttachShader(program, vertex);
    gl::AttachShader(program, fragment);
    gl::LinkProgram(program);
    GLint linked = GL_FALSE;
    gl::GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
      gl::DeleteProgram(program);
      program = 0;
    }
  }
  // Flagged for deletion: they go with the program.
  gl::DeleteShader(vertex);
  gl::DeleteShader(fragment);
  return program;
}

void SetTextureParams() {
  // GL's default minifying filter samples mipmaps, and a texture without them would count as
  // incomplete and read as black.
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // ES 2.0 also needs clamped wraps for sizes that are not powers of two.
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

} // namespace webrtc
