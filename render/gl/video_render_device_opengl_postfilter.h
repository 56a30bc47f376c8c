// The render device of one view: begins each frame in the output framebuffer, or, with the
// post-filter on, in a view-sized target that EndFrame desaturates, tints, blurs at a reduced
// size and blends back over the sharp picture. Draw thread only, with the view's context current.
#ifndef RENDER_GL_VIDEO_RENDER_DEVICE_OPENGL_POSTFILTER_H_
#define RENDER_GL_VIDEO_RENDER_DEVICE_OPENGL_POSTFILTER_H_

#include <GLES2/gl2.h>

#include <map>
#include <memory>
#include <string>

#include "base/thread_checker.h"
#include "render/gl/postfilter_settings.h"
#include "render/module/video_render_device.h"

namespace webrtc {

class VideoRenderDeviceOpenglPostfilter : public VideoRenderDevice {
public:
  VideoRenderDeviceOpenglPostfilter();
  ~VideoRenderDeviceOpenglPostfilter() override;
  VideoRenderDeviceOpenglPostfilter(const VideoRenderDeviceOpenglPostfilter &) = delete;
  VideoRenderDeviceOpenglPostfilter &operator=(const VideoRenderDeviceOpenglPostfilter &) = delete;

  int32_t BeginFrame(void *window, uint32_t width, uint32_t height) override;
  void EndFrame() override;
  // Takes effect at the next BeginFrame.
  void SetParams(const std::string &text) override;

  // Whether the post-filter ran in the last frame (all programs and targets there, effect on).
  bool filtering() const { return filtering_; }

private:
  struct Program {
    GLuint name = 0;
    GLint position = -1;
    GLint texture_coordinate = -1;
    std::map<std::string, GLint> uniforms;
    GLint Uniform(const char *uniform);
  };
  struct Target {
    GLuint texture = 0;
    GLuint framebuffer = 0;
    uint32_t width = 0;
    uint32_t height = 0;
  };

  static std::unique_ptr<Program> MakeProgram(const char *vertex, const char *fragment);
  static std::unique_ptr<Target> MakeTarget(uint32_t width, uint32_t height);
  static void DeleteTarget(std::unique_ptr<Target> *target);
  void EnsureTarget(std::unique_ptr<Target> *target, uint32_t width, uint32_t height);
  void Pass(const Target *source, const Target *destination, Program *program);
  bool Ready() const;

  uint32_t width_ = 0;
  uint32_t height_ = 0;
  GLint output_framebuffer_ = 0;
  PostfilterSettings current_;
  PostfilterSettings pending_;
  std::unique_ptr<Program> copy_program_;
  std::unique_ptr<Program> saturation_program_;
  std::unique_ptr<Program> blur_program_;
  std::unique_ptr<Program> blend_program_;
  int32_t blur_program_radius_ = 0;
  std::unique_ptr<Target> full_target_;
  std::unique_ptr<Target> small_target_a_;
  std::unique_ptr<Target> small_target_b_;
  bool filtering_ = false;
  // The draw thread; the destructor may run elsewhere, once that thread has stopped.
  talk_base::ThreadChecker draw_thread_{"VideoRenderDeviceOpenglPostfilter"};
};

// The makers the render module draws with.
std::unique_ptr<VideoRenderDevice> MakePostfilterDevice();
std::unique_ptr<VideoRenderStream> MakeGl2Stream();

} // namespace webrtc

#endif // RENDER_GL_VIDEO_RENDER_DEVICE_OPENGL_POSTFILTER_H_
