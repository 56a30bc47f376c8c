/*
 * Draws a view's frame straight to its output or through four full-screen passes. BeginFrame
 * adopts the pending settings, rebuilds the blur program and targets they call for, then binds and
 * clears the framebuffer the picture is to be drawn in. EndFrame filters that picture: saturation
 * and tint into small target A, horizontal blur into B, vertical blur back into A, then a blend of
 * the full target and A into the output. filtering_ carries the choice between the two calls, so
 * they must come in pairs. When a program or target is missing, the frame goes out unfiltered.
 */
#include "render/gl/video_render_device_opengl_postfilter.h"

#include <atomic>
#include <cstdio>

#include "render/gl/blur_shader.h"
#include "render/gl/gl2_render.h"
#include "render/gl/gl_calls.h"
#include "render/gl/gl_shaders.h"

namespace webrtc {
namespace {

// Used by the copy, saturation and blend programs; the blur program brings its own generated
// vertex shader.
const char kVertexShader[] = "   precision mediump float;\n"
                             "   attribute vec4 position;\n"
                             "   attribute vec4 inputTextureCoordinate;\n"
                             "   varying vec2 textureCoordinate;\n"
                             "   void main()\n"
                             "   {\n"
                             "     gl_Position = position;\n"
                             "     textureCoordinate = inputTextureCoordinate.xy;\n"
                             "   }\n";

// GLSL ES 1.00 fragment shaders.
#define TELVO_POSTFILTER_HEAD                                                                      \
  "#version 100\n"                                                                                 \
  "precision mediump float;\n"                                                                     \
  "   varying highp vec2 textureCoordinate;\n"

const char kCopyShader[] =
    TELVO_POSTFILTER_HEAD "   uniform sampler2D inputImageTexture;\n"
                          "   void main()\n"
                          "   {\n"
                          "     gl_FragColor = texture2D(inputImageTexture, textureCoordinate);\n"
                          "   }\n";

// The first mix runs from grey at saturation 0 to the unchanged colour at 1. The second pulls the
// result towards one flat grey: with the defaults, gs_alpha is 102 / 255 = 0.4 and gs_level is 178
// / 255, about 0.7, so 40 percent of each channel comes from that grey.
const char kSaturationShader[] = TELVO_POSTFILTER_HEAD
    "   uniform sampler2D inputImageTexture;\n"
    "   uniform lowp float saturation;\n"
    "   uniform lowp float gs_level;\n"
    "   uniform lowp float gs_alpha;\n"
    "   const mediump vec3 luminanceWeighting = vec3(0.2125, 0.7154, 0.0721);\n"
    "   void main()\n"
    "   {\n"
    "     lowp vec4 textureColor = texture2D(inputImageTexture, textureCoordinate);\n"
    "     lowp float luminance = dot(textureColor.rgb, luminanceWeighting);\n"
    "     lowp vec3 greyScaleColor = vec3(luminance);\n"
    "     mediump vec3 satOut = mix(greyScaleColor, textureColor.rgb, saturation);\n"
    "     gl_FragColor = vec4(mix(satOut.rgb, vec3(gs_level), gs_alpha), textureColor.w);\n"
    "   }\n";

// Texture 0 is the sharp picture and texture 1 the blurred one: blend 0 would show just the first,
// 1 just the second.
const char kBlendShader[] = TELVO_POSTFILTER_HEAD
    "   uniform sampler2D inputImageTexture0;\n"
    "   uniform sampler2D inputImageTexture1;\n"
    "   uniform lowp float blend;\n"
    "   void main()\n"
    "   {\n"
    "     gl_FragColor = mix(texture2D(inputImageTexture0, textureCoordinate),\n"
    "                        texture2D(inputImageTexture1, textureCoordinate), blend);\n"
    "   }\n";

#undef TELVO_POSTFILTER_HEAD

// Corners in triangle strip order: bottom left, bottom right, top left, top right. The texture
// coordinates name the same corners in the same order, so a pass does not flip the picture.
const GLfloat kFullScreenPositions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
const GLfloat kFullScreenTexture[] = {0, 0, 1, 0, 0, 1, 1, 1};

// Read once per process: the context's limit does not change between views of one GL.
int32_t MaxVaryingVectors() {
  // The first call needs a current context, because whatever it reads is kept for the life of the
  // process.
  static const int32_t limit = [] {
    GLint value = 0;
    gl::GetIntegerv(GL_MAX_VARYING_VECTORS, &value);
    return static_cast<int32_t>(value);
  }();
  return limit;
}

void LogProgramFailureOnce(const char *which) {
  static std::atomic<bool> logged{false};
  // exchange returns the old value, so one caller alone sees false and prints, even with several
  // views failing at once. Later failures stay silent, whichever program they concern.
  if (!logged.exchange(true)) {
    std::fprintf(stderr, "render: the post-filter's %s program failed to build; post-filter off\n",
                 which);
  }
}

} // namespace

// Locations are fixed once a program is linked, so each name is asked for once. A name the program
// lacks is cached as -1, which glUniform calls silently ignore.
GLint VideoRenderDeviceOpenglPostfilter::Program::Uniform(const char *uniform) {
  auto found = uniforms.find(uniform);
  if (found == uniforms.end()) {
    found = uniforms.emplace(uniform, gl::GetUniformLocation(name, uniform)).first;
  }
  return found->second;
}

std::unique_ptr<VideoRenderDeviceOpenglPostfilter::Program>
VideoRenderDeviceOpenglPostfilter::MakeProgram(const char *vertex, const char *fragment) {
  const GLuint name = CreateProgram(vertex, fragment);
  if (name == 0) {
    return nullptr;
  }
  auto program = std::make_unique<Program>();
  program->name = name;
  // Every vertex shader passed in must use these two attribute names, the generated blur shader
  // included, because Pass feeds its vertices through them.
  program->position = gl::GetAttribLocation(name, "position");
  program->texture_coordinate = gl::GetAttribLocation(name, "inputTextureCoordinate");
  return program;
}

// Compiles the programs that do not depend on settings. The blur program waits for BeginFrame:
// blur_program_radius_ starts at 0, outside the permitted 1..20, so the first frame always finds a
// difference and builds it. A failed build still leaves a usable device, as Ready then keeps the
// filter off.
VideoRenderDeviceOpenglPostfilter::VideoRenderDeviceOpenglPostfilter() {
  copy_program_ = MakeProgram(kVertexShader, kCopyShader);
  saturation_program_ = MakeProgram(kVertexShader, kSaturationShader);
  blend_program_ = MakeProgram(kVertexShader, kBlendShader);
  if (!copy_program_ || !saturation_program_ || !blend_program_) {
    LogProgramFailureOnce("copy, saturation or blend");
  }
}

VideoRenderDeviceOpenglPostfilter::~VideoRenderDeviceOpenglPostfilter() {
  DeleteTarget(&full_target_);
  DeleteTarget(&small_target_a_);
  DeleteTarget(&small_target_b_);
  // The list holds addresses because unique_ptr cannot be copied. Program has no destructor of its
  // own, so the GL name must be deleted by hand.
  for (auto *program : {&copy_program_, &saturation_program_, &blur_program_, &blend_program_}) {
    if (*program) {
      gl::DeleteProgram((*program)->name);
    }
  }
}

void VideoRenderDeviceOpenglPostfilter::SetParams(const std::string &text) {
  draw_thread_.Check(__func__);
  // Only pending_ changes here, so a call between BeginFrame and EndFrame cannot alter the frame
  // in progress. Successive calls add up, as keys missing from the text keep their values.
  ApplyRenderParams(text, &pending_);
}

std::unique_ptr<VideoRenderDeviceOpenglPostfilter::Target>
VideoRenderDeviceOpenglPostfilter::MakeTarget(uint32_t width, uint32_t height) {
  // Small targets can reach zero: a view 10 pixels wide with downsample 16 gives 10 / 16 = 0. The
  // null result makes Ready false and the frame is drawn unfiltered.
  if (width == 0 || height == 0) {
    return nullptr;
  }
  auto target = std::make_unique<Target>();
  target->width = width;
  target->height = height;
  gl::GetError(); // earlier errors are not this target's
  gl::GenFramebuffers(1, &target->framebuffer);
  gl::BindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
  bool failed = gl::GetError() != GL_NO_ERROR;
  gl::GenTextures(1, &target->texture);
  gl::BindTexture(GL_TEXTURE_2D, target->texture);
  SetTextureParams();
  // The null pointer reserves storage without filling it; BeginFrame clears the full target, and
  // the passes cover the small ones entirely. With GL_RGB there is no stored alpha, and sampling
  // returns 1 for it.
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  failed = failed || gl::GetError() != GL_NO_ERROR;
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->texture, 0);
  failed = failed || gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE;
  // The texture is unbound but the new framebuffer stays bound, so BeginFrame has to bind the one
  // it wants afterwards.
  gl::BindTexture(GL_TEXTURE_2D, 0);
  if (failed) {
    DeleteTarget(&target);
  }
  return target;
}

// Takes the owning pointer's address so that it can be nulled; Ready and EnsureTarget read null as
// no target.
void VideoRenderDeviceOpenglPostfilter::DeleteTarget(std::unique_ptr<Target> *target) {
  if (*target) {
    gl::DeleteFramebuffers(1, &(*target)->framebuffer);
    gl::DeleteTextures(1, &(*target)->texture);
    target->reset();
  }
}

void VideoRenderDeviceOpenglPostfilter::EnsureTarget(std::unique_ptr<Target> *target,
                                                     uint32_t width, uint32_t height) {
  // An unchanged size costs no GL call. A target that could not be made stays null and is
  // therefore tried again at the next filtered frame.
  if (*target && (*target)->width == width && (*target)->height == height) {
    return;
  }
  DeleteTarget(target);
  *target = MakeTarget(width, height);
}

bool VideoRenderDeviceOpenglPostfilter::Ready() const {
  // The effect needs its own test because targets from earlier filtered frames are kept when it
  // drops to 0.
  return current_.effect > 0 && copy_program_ && saturation_program_ && blur_program_ &&
         blend_program_ && full_target_ && small_target_a_ && small_target_b_;
}

int32_t VideoRenderDeviceOpenglPostfilter::BeginFrame(void *, uint32_t width, uint32_t height) {
  draw_thread_.Check(__func__);
  // Must come before EnsureTarget, which can change the binding. The output need not be
  // framebuffer 0, so EndFrame returns to the one read here.
  gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &output_framebuffer_);
  // The radius is built into the shader text, so a new one needs a new program. This happens even
  // while the effect is 0.
  if (pending_.blur_radius != blur_program_radius_) {
    if (blur_program_) {
      gl::DeleteProgram(blur_program_->name);
    }
    const BlurShaderText blur = MakeBlurShaders(pending_.blur_radius, MaxVaryingVectors());
    blur_program_ = MakeProgram(blur.vertex.c_str(), blur.fragment.c_str());
    // Recorded even when the build fails, so a failing radius is not compiled again every frame; a
    // different radius starts a new attempt.
    blur_program_radius_ = pending_.blur_radius;
    if (!blur_program_) {
      LogProgramFailureOnce("blur");
    }
  }
  current_ = pending_;
  width_ = width;
  height_ = height;
  if (current_.effect >= 1) {
    // Integer division rounds down: 1280x720 at downsample 4 gives 320x180, and a height of 725
    // gives 181.
    const uint32_t small_width = width / static_cast<uint32_t>(current_.blur_downsample);
    const uint32_t small_height = height / static_cast<uint32_t>(current_.blur_downsample);
    EnsureTarget(&full_target_, width, height);
    EnsureTarget(&small_target_a_, small_width, small_height);
    EnsureTarget(&small_target_b_, small_width, small_height);
  }
  filtering_ = Ready();
  if (filtering_) {
    gl::BindFramebuffer(GL_FRAMEBUFFER, full_target_->framebuffer);
    gl::Viewport(0, 0, static_cast<GLsizei>(full_target_->width),
                 static_cast<GLsizei>(full_target_->height));
  } else {
    // Needed even though this was the binding on entry, because a target made above may have
    // replaced it.
    gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(output_framebuffer_));
    gl::Viewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  }
  gl::ClearColor(0, 0, 0, 1);
  gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return kBeginReady;
}

// Draws one full-screen quad from source with the given program. The caller sets the uniforms
// first, with samplers for source pointing at unit 0. A null destination means the framebuffer and
// viewport already set are kept. Source and destination must differ, as GL leaves reading a
// texture while drawing into it undefined.
void VideoRenderDeviceOpenglPostfilter::Pass(const Target *source, const Target *destination,
                                             Program *program) {
  if (destination != nullptr) {
    gl::BindFramebuffer(GL_FRAMEBUFFER, destination->framebuffer);
    gl::Viewport(0, 0, static_cast<GLsizei>(destination->width),
                 static_cast<GLsizei>(destination->height));
  }
  gl::UseProgram(program->name);
  gl::ActiveTexture(GL_TEXTURE0);
  gl::BindTexture(GL_TEXTURE_2D, source->texture);
  gl::EnableVertexAttribArray(static_cast<GLuint>(program->position));
  gl::EnableVertexAttribArray(static_cast<GLuint>(program->texture_coordinate));
  // These pointers are client memory, which GL reads as such only while no GL_ARRAY_BUFFER is
  // bound.
  gl::VertexAttribPointer(static_cast<GLuint>(program->position), 2, GL_FLOAT, GL_FALSE, 0,
                          kFullScreenPositions);
  gl::VertexAttribPointer(static_cast<GLuint>(program->texture_coordinate), 2, GL_FLOAT, GL_FALSE,
                          0, kFullScreenTexture);
  gl::DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void VideoRenderDeviceOpenglPostfilter::EndFrame() {
  draw_thread_.Check(__func__);
  if (filtering_) {
    // Each pass must replace the pixels of its destination; blending left on by the picture's
    // drawing would mix in old contents.
    gl::Disable(GL_BLEND);
    Program &saturation = *saturation_program_;
    // glUniform calls write to the program in use, so it must be selected before its uniforms are
    // set, not just later in Pass.
    gl::UseProgram(saturation.name);
    gl::Uniform1f(saturation.Uniform("saturation"), static_cast<float>(current_.saturation) / 255);
    gl::Uniform1f(saturation.Uniform("gs_level"), static_cast<float>(current_.gs_level) / 255);
    gl::Uniform1f(saturation.Uniform("gs_alpha"), static_cast<float>(current_.gs_alpha) / 255);
    gl::Uniform1i(saturation.Uniform("inputImageTexture"), 0);
    // This pass also shrinks the picture, so both blur passes work on fewer pixels.
    Pass(full_target_.get(), small_target_a_.get(), &saturation);

    Program &blur = *blur_program_;
    gl::UseProgram(blur.name);
    gl::Uniform1i(blur.Uniform("inputImageTexture"), 0);
    // A step of one small-target texel across and none down makes this pass horizontal: at width
    // 320 the step is 1 / 320 = 0.003125.
    gl::Uniform1f(blur.Uniform("texelWidthOffset"),
                  1.0f / static_cast<float>(small_target_a_->width));
    gl::Uniform1f(blur.Uniform("texelHeightOffset"), 0);
    Pass(small_target_a_.get(), small_target_b_.get(), &blur);
    // Pass left the blur program in use, so its uniforms can be changed directly. Swapping the
    // zero step makes the second pass vertical, and A can be overwritten because its content has
    // moved on to B.
    gl::Uniform1f(blur.Uniform("texelWidthOffset"), 0);
    gl::Uniform1f(blur.Uniform("texelHeightOffset"),
                  1.0f / static_cast<float>(small_target_a_->height));
    Pass(small_target_b_.get(), small_target_a_.get(), &blur);

    gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(output_framebuffer_));
    // Pass sets no viewport for a null destination, and the last one had the small target's size.
    gl::Viewport(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
    Program &blend = *blend_program_;
    gl::UseProgram(blend.name);
    gl::Uniform1i(blend.Uniform("inputImageTexture0"), 0);
    gl::Uniform1i(blend.Uniform("inputImageTexture1"), 1);
    // An effect of 128 gives about 0.5, an even mix of sharp and blurred.
    gl::Uniform1f(blend.Uniform("blend"), static_cast<float>(current_.effect) / 255);
    // Unit 1 is filled before Pass, which switches to unit 0 for the sharp picture.
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, small_target_a_->texture);
    Pass(full_target_.get(), nullptr, &blend);
    // Both units are released so that the next frame does not draw into full_target_ while its
    // texture is still bound for sampling. Unit 0 is left active.
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, 0);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, 0);
  }
  gl::Flush();
}

// The constructor compiles shaders, so the view's context must already be current here.
std::unique_ptr<VideoRenderDevice> MakePostfilterDevice() {
  return std::make_unique<VideoRenderDeviceOpenglPostfilter>();
}

std::unique_ptr<VideoRenderStream> MakeGl2Stream() { return std::make_unique<GL2_Render>(); }

} // namespace webrtc
