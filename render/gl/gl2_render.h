// One render stream's GL side: uploads a picture into textures (planar I420, Y + interleaved
// U/V, RGB, RGBA, RGBA 4444) and draws it blended over the view as a quad or a rounded
// rectangle. Draw thread only, with the view's context current.
#ifndef RENDER_GL_GL2_RENDER_H_
#define RENDER_GL_GL2_RENDER_H_

#include <GLES2/gl2.h>

#include <cstdint>

#include "base/thread_checker.h"
#include "render/module/video_render_device.h"

namespace webrtc {

class GL2_Render : public VideoRenderStream {
public:
  GL2_Render() = default;
  ~GL2_Render() override;
  GL2_Render(const GL2_Render &) = delete;
  GL2_Render &operator=(const GL2_Render &) = delete;

  // False, drawing nothing, for a frame of another kind, with a native handle, of no size or
  // beyond the largest texture, or whose buffer is shorter than its planes.
  bool DrawFrame(int32_t device_result, const VideoFrame &frame, bool frame_changed,
                 const RenderPlacement &entry, float view_width, float view_height) override;

private:
  enum ShaderKind { kPlanarYuv = 0, kLumaChroma = 1, kRgba = 2, kShaderKinds = 3 };

  struct ProgramSlot {
    GLuint program = 0;
    GLint position = -1;
    GLint texture_coordinate = -1;
    GLint samplers[3] = {-1, -1, -1};
    int texture_count = 0;
  };

  bool PrepareProgram(ShaderKind kind, int texture_count);
  bool PrepareTextures(const VideoFrame &frame, const ProgramSlot &slot, GLenum format, GLenum type,
                       bool *recreated);
  void Upload(const VideoFrame &frame, const ProgramSlot &slot, GLenum format, GLenum type);
  void DeleteTextures();

  ProgramSlot programs_[kShaderKinds];
  uint32_t tex_width_ = 0;
  uint32_t tex_height_ = 0;
  GLenum tex_format_ = 0;
  GLenum tex_type_ = 0;
  GLuint textures_[3] = {0, 0, 0};
  bool native_mode_ = false;
  // The draw thread; the destructor may run elsewhere, once that thread has stopped.
  talk_base::ThreadChecker draw_thread_{"GL2_Render"};
};

} // namespace webrtc

#endif // RENDER_GL_GL2_RENDER_H_
