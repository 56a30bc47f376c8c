// The OpenGL ES 2 calls the host offers a plugin through "PPB_OpenGLES2;1.0", as one list:
// X(result, name, parameters, arguments). The host's table takes the context first. Types are
// GL's (the header only; the plugin links no GL library).
#ifndef PLATFORM_PEPPER_GLES2_CALLS_H_
#define PLATFORM_PEPPER_GLES2_CALLS_H_

#include <GLES2/gl2.h>

// Applies the caller's macro X once to each GL call, so declarations, table members and forwarding
// code can be generated from one list and stay in step. Parameters and arguments are parenthesised
// so that their commas reach X as one macro argument each: Clear passes void, Clear, (GLbitfield
// mask) and (mask). CreateProgram and others pass empty parentheses, which an X that puts a
// context first must handle without leaving a stray comma. No separator stands between entries, so
// X supplies its own semicolon or comma. A struct generated from the list takes its member order
// from here.
#define PPB_GLES2_CALLS(X)                                                                         \
  X(void, ActiveTexture, (GLenum texture), (texture))                                              \
  X(void, AttachShader, (GLuint program, GLuint shader), (program, shader))                        \
  X(void, BindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))             \
  X(void, BindTexture, (GLenum target, GLuint texture), (target, texture))                         \
  X(void, BlendEquation, (GLenum mode), (mode))                                                    \
  X(void, BlendFunc, (GLenum source, GLenum destination), (source, destination))                   \
  X(GLenum, CheckFramebufferStatus, (GLenum target), (target))                                     \
  X(void, Clear, (GLbitfield mask), (mask))                                                        \
  X(void, ClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha),                   \
    (red, green, blue, alpha))                                                                     \
  X(void, CompileShader, (GLuint shader), (shader))                                                \
  X(GLuint, CreateProgram, (), ())                                                                 \
  X(GLuint, CreateShader, (GLenum type), (type))                                                   \
  X(void, DeleteFramebuffers, (GLsizei count, const GLuint *names), (count, names))                \
  X(void, DeleteProgram, (GLuint program), (program))                                              \
  X(void, DeleteShader, (GLuint shader), (shader))                                                 \
  X(void, DeleteTextures, (GLsizei count, const GLuint *names), (count, names))                    \
  X(void, Disable, (GLenum capability), (capability))                                              \
  X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))             \
  X(void, Enable, (GLenum capability), (capability))                                               \
  X(void, EnableVertexAttribArray, (GLuint index), (index))                                        \
  X(void, Finish, (), ())                                                                          \
  X(void, Flush, (), ())                                                                           \
  X(void, FramebufferTexture2D,                                                                    \
    (GLenum target, GLenum attachment, GLenum texture_target, GLuint texture, GLint level),        \
    (target, attachment, texture_target, texture, level))                                          \
  X(void, GenFramebuffers, (GLsizei count, GLuint * names), (count, names))                        \
  X(void, GenTextures, (GLsizei count, GLuint * names), (count, names))                            \
  X(GLint, GetAttribLocation, (GLuint program, const GLchar *name), (program, name))               \
  X(GLenum, GetError, (), ())                                                                      \
  X(void, GetIntegerv, (GLenum name, GLint * values), (name, values))                              \
  X(void, GetProgramInfoLog, (GLuint program, GLsizei size, GLsizei * length, GLchar * log),       \
    (program, size, length, log))                                                                  \
  X(void, GetProgramiv, (GLuint program, GLenum name, GLint * value), (program, name, value))      \
  X(void, GetShaderInfoLog, (GLuint shader, GLsizei size, GLsizei * length, GLchar * log),         \
    (shader, size, length, log))                                                                   \
  X(void, GetShaderiv, (GLuint shader, GLenum name, GLint * value), (shader, name, value))         \
  X(GLint, GetUniformLocation, (GLuint program, const GLchar *name), (program, name))              \
  X(void, LinkProgram, (GLuint program), (program))                                                \
  X(void, PixelStorei, (GLenum name, GLint value), (name, value))                                  \
  X(void, ReadPixels,                                                                              \
    (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void *pixels),   \
    (x, y, width, height, format, type, pixels))                                                   \
  X(void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))       \
  X(void, ShaderSource,                                                                            \
    (GLuint shader, GLsizei count, const GLchar *const *sources, const GLint *lengths),            \
    (shader, count, sources, lengths))                                                             \
  X(void, TexImage2D,                                                                              \
    (GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height,             \
     GLint border, GLenum format, GLenum type, const void *pixels),                                \
    (target, level, internal_format, width, height, border, format, type, pixels))                 \
  X(void, TexParameteri, (GLenum target, GLenum name, GLint value), (target, name, value))         \
  X(void, TexSubImage2D,                                                                           \
    (GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,   \
     GLenum type, const void *pixels),                                                             \
    (target, level, x, y, width, height, format, type, pixels))                                    \
  X(void, Uniform1f, (GLint location, GLfloat value), (location, value))                           \
  X(void, Uniform1i, (GLint location, GLint value), (location, value))                             \
  X(void, UseProgram, (GLuint program), (program))                                                 \
  X(void, VertexAttribPointer,                                                                     \
    (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,                  \
     const void *pointer),                                                                         \
    (index, size, type, normalized, stride, pointer))                                              \
  X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))

#endif // PLATFORM_PEPPER_GLES2_CALLS_H_
