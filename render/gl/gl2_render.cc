/*
 * Draws one video frame as a textured triangle strip with OpenGL ES 2.0. DrawFrame picks a shader
 * and a texture layout from the frame's type, checks the sizes against the buffer, then runs
 * PrepareProgram, PrepareTextures and Upload before it draws. Programs are built on first use and
 * kept, while a single set of textures is shared by the formats and rebuilt when size, format or
 * type changes. PlanesOf describes the buffer layout for the bounds check, the storage and the
 * upload, so the three agree. The GL calls, those of the destructor included, need the owning
 * context to be current.
 */
#include "render/gl/gl2_render.h"

#include "render/gl/gl_calls.h"
#include "render/gl/gl_geometry.h"
#include "render/gl/gl_shaders.h"

namespace webrtc {
namespace {

// Positions go to gl_Position untransformed, so the strip's points must already be in clip space,
// -1 to 1 across the view.
const char kVertexShader[] = "attribute vec4 aPosition;\n"
                             "attribute vec2 aTextureCoord;\n"
                             "varying vec2  vTextureCoord;\n"
                             "void main() {\n"
                             "    gl_Position = aPosition;\n"
                             "    vTextureCoord = aTextureCoord;\n"
                             "}\n";

#define TELVO_FRAGMENT_HEAD                                                                        \
  "precision mediump float;\n"                                                                     \
  "uniform sampler2D  Ytex, Utex, Vtex;\n"                                                         \
  "varying vec2    vTextureCoord;\n"

// BT.601 limited range to RGB.
#define TELVO_YUV_TO_RGB                                                                           \
  "  yuv += vec3(-0.0627451017, -0.501960814, -0.501960814);\n"                                    \
  "  vec3 rgb;\n"                                                                                  \
  "  rgb.r = dot(yuv, vec3(1.1644,  0.000,   1.596));\n"                                           \
  "  rgb.g = dot(yuv, vec3(1.1644, -0.3918, -0.813));\n"                                           \
  "  rgb.b = dot(yuv, vec3(1.1644,  2.0172,  0.000));\n"                                           \
  "  gl_FragColor = vec4(rgb, 1.0);\n"                                                             \
  "}\n"

// Indexed by ShaderKind, so the order must follow that enum. The second shader reads .ra because a
// GL_LUMINANCE_ALPHA texel returns its first byte in r, g and b and its second in a.
// TELVO_YUV_TO_RGB expects a vec3 named yuv and closes main itself. It maps luma 16 to 0 and luma
// 235 to (235 - 16) / 255 * 1.1644 = 1.
const char *const kFragmentShaders[] = {
    TELVO_FRAGMENT_HEAD "void main(void) {\n"
                        "  vec3 yuv;\n"
                        "  yuv.x = texture2D(Ytex, vTextureCoord).r;\n"
                        "  yuv.y = texture2D(Utex, vTextureCoord).r;\n"
                        "  yuv.z = texture2D(Vtex, vTextureCoord).r;\n" TELVO_YUV_TO_RGB,
    TELVO_FRAGMENT_HEAD "void main(void) {\n"
                        "  vec3 yuv;\n"
                        "  yuv.x = texture2D(Ytex, vTextureCoord).r;\n"
                        "  yuv.yz = texture2D(Utex, vTextureCoord).ra;\n" TELVO_YUV_TO_RGB,
    TELVO_FRAGMENT_HEAD "void main(void) {\n"
                        "  vec4  Color = texture2D(Ytex,vTextureCoord);\n"
                        "  gl_FragColor = Color;\n"
                        "}\n",
};

#undef TELVO_FRAGMENT_HEAD
#undef TELVO_YUV_TO_RGB

// The index is the plane's number and also the texture unit that DrawFrame gives the sampler.
const char *const kSamplerNames[] = {"Ytex", "Utex", "Vtex"};

// One plane of an upload: its size, format and where it starts in the frame's buffer.
struct Plane {
  uint32_t width;
  uint32_t height;
  GLenum format;
  uint32_t bytes_per_pixel;
  uint32_t offset;
};

// The packed 4444 type is tested first because it takes 2 bytes per pixel even though its format
// is GL_RGBA.
uint32_t BytesPerPixel(GLenum format, GLenum type) {
  if (type == GL_UNSIGNED_SHORT_4_4_4_4) {
    return 2;
  }
  switch (format) {
  case GL_LUMINANCE:
    return 1;
  case GL_LUMINANCE_ALPHA:
    return 2;
  case GL_RGB:
    return 3;
  default:
    return 4;
  }
}

// The planes of a frame as the upload lays them out, one after the other.
int PlanesOf(const VideoFrame &frame, int texture_count, GLenum format, GLenum type,
             Plane planes[3]) {
  const uint32_t w = frame.width;
  const uint32_t h = frame.height;
  planes[0] = {w, h, format, BytesPerPixel(format, type), 0};
  uint32_t offset = w * h * planes[0].bytes_per_pixel;
  for (int i = 1; i < texture_count; ++i) {
    const GLenum chroma_format = texture_count == 2 ? GL_LUMINANCE_ALPHA : GL_LUMINANCE;
    // For a 640 x 480 I420 frame, U starts at 307200 and V at 307200 + 320 * 240 = 384000. NV12
    // has one chroma plane of 320 x 240 two-byte texels at 307200. Odd sizes round down.
    planes[i] = {w / 2, h / 2, chroma_format, BytesPerPixel(chroma_format, type), offset};
    offset += planes[i].width * planes[i].height * planes[i].bytes_per_pixel;
  }
  return texture_count;
}

uint64_t PlanesEnd(const Plane planes[3], int count) {
  const Plane &last = planes[count - 1];
  // The planes lie back to back, so the end of the last one is the size needed. The product is
  // formed in 64 bits: 32768 x 32768 RGBA is 2^32 bytes, which would wrap to 0 in 32.
  return static_cast<uint64_t>(last.offset) +
         static_cast<uint64_t>(last.width) * last.height * last.bytes_per_pixel;
}

// The largest of 1, 2, 4, 8 that divides a row of the plane, so rows are read without skew.
GLint RowAlignment(const Plane &plane) {
  // GL steps from row to row in multiples of the unpack alignment. A 318-byte row gives 2 here;
  // with 4, GL would step 320 bytes and shift each following row.
  const uint32_t row_bytes = plane.width * plane.bytes_per_pixel;
  GLint alignment = 8;
  while (alignment > 1 && row_bytes % static_cast<uint32_t>(alignment) != 0) {
    alignment /= 2;
  }
  return alignment;
}

GLint MaxTextureSize() {
  // If the query writes nothing, the 0 makes DrawFrame refuse every frame.
  GLint size = 0;
  gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  return size;
}

} // namespace

GL2_Render::~GL2_Render() {
  DeleteTextures();
  for (ProgramSlot &slot : programs_) {
    if (slot.program != 0) {
      gl::DeleteProgram(slot.program);
    }
  }
}

void GL2_Render::DeleteTextures() {
  for (GLuint &texture : textures_) {
    if (texture != 0) {
      gl::DeleteTextures(1, &texture);
      texture = 0;
    }
  }
  // A zero size matches no drawable frame, so the next PrepareTextures call creates the textures
  // anew.
  tex_width_ = 0;
  tex_height_ = 0;
}

bool GL2_Render::PrepareProgram(ShaderKind kind, int texture_count) {
  ProgramSlot &slot = programs_[kind];
  if (slot.program != 0) {
    return true;
  }
  slot.program = CreateProgram(kVertexShader, kFragmentShaders[kind]);
  // A failed build leaves the slot at 0, so the next frame of this kind tries again.
  if (slot.program == 0) {
    return false;
  }
  slot.position = gl::GetAttribLocation(slot.program, "aPosition");
  slot.texture_coordinate = gl::GetAttribLocation(slot.program, "aTextureCoord");
  for (int i = 0; i < 3; ++i) {
    // A shader that does not use a sampler has no location for it and GL returns -1. DrawFrame
    // sets just the first texture_count samplers, the ones its shader reads.
    slot.samplers[i] = gl::GetUniformLocation(slot.program, kSamplerNames[i]);
  }
  slot.texture_count = texture_count;
  return true;
}

bool GL2_Render::PrepareTextures(const VideoFrame &frame, const ProgramSlot &slot, GLenum format,
                                 GLenum type, bool *recreated) {
  *recreated = false;
  if (frame.width == tex_width_ && frame.height == tex_height_ && format == tex_format_ &&
      type == tex_type_ && textures_[0] != 0 && (slot.texture_count < 2 || textures_[1] != 0)) {
    return true;
  }
  // Clears the old set first, since the new layout may use fewer textures. This also zeroes the
  // stored size, so the fields are filled in after the creation below.
  DeleteTextures();
  Plane planes[3];
  PlanesOf(frame, slot.texture_count, format, type, planes);
  gl::GenTextures(slot.texture_count, textures_);
  for (int i = 0; i < slot.texture_count; ++i) {
    gl::BindTexture(GL_TEXTURE_2D, textures_[i]);
    SetTextureParams();
    // The null pointer allocates storage without pixels; Upload fills it. DrawFrame therefore has
    // to upload after a rebuild even if the frame itself is unchanged.
    gl::TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(planes[i].format),
                   static_cast<GLsizei>(planes[i].width), static_cast<GLsizei>(planes[i].height), 0,
                   planes[i].format, type, nullptr);
  }
  tex_width_ = frame.width;
  tex_height_ = frame.height;
  tex_format_ = format;
  tex_type_ = type;
  *recreated = true;
  return true;
}

void GL2_Render::Upload(const VideoFrame &frame, const ProgramSlot &slot, GLenum format,
                        GLenum type) {
  Plane planes[3];
  PlanesOf(frame, slot.texture_count, format, type, planes);
  for (int i = 0; i < slot.texture_count; ++i) {
    gl::BindTexture(GL_TEXTURE_2D, textures_[i]);
    // Set for each plane, because rows differ within a frame: a 636-pixel luma row allows 4, its
    // 318-pixel chroma row 2.
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, RowAlignment(planes[i]));
    gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(planes[i].width),
                      static_cast<GLsizei>(planes[i].height), planes[i].format, type,
                      frame.buffer + planes[i].offset);
  }
}

// Returns false, with nothing drawn, for native frames, unknown types, sizes the checks refuse and
// a failed program build. An empty strip also draws nothing but returns true.
bool GL2_Render::DrawFrame(int32_t, const VideoFrame &frame, bool frame_changed,
                           const RenderPlacement &entry, float view_width, float view_height) {
  draw_thread_.Check(__func__);
  const bool native = frame.native_handle != nullptr;
  // Entering native mode frees the textures, as such frames do not use them. The zeroed size makes
  // the first buffer frame afterwards rebuild them.
  if (native != native_mode_) {
    if (native) {
      DeleteTextures();
    }
    tex_width_ = 0;
    tex_height_ = 0;
    native_mode_ = native;
  }
  if (native) {
    return false;
  }

  // These defaults describe kVideoARGB, whose case changes nothing. The other packed types alter
  // just the format or the type and share the same shader.
  ShaderKind kind = kRgba;
  int texture_count = 1;
  GLenum format = GL_RGBA;
  GLenum type = GL_UNSIGNED_BYTE;
  switch (frame.video_type) {
  case kVideoI420:
    kind = kPlanarYuv;
    texture_count = 3;
    format = GL_LUMINANCE;
    break;
  case kVideoNV12:
    kind = kLumaChroma;
    texture_count = 2;
    format = GL_LUMINANCE;
    break;
  case kVideoRGB24:
    format = GL_RGB;
    break;
  case kVideoARGB:
    break;
  case kVideoARGB4444:
    type = GL_UNSIGNED_SHORT_4_4_4_4;
    break;
  default:
    return false;
  }

  // The sizes come from the peer's stream: nothing is uploaded that the buffer does not hold.
  const GLint max_size = MaxTextureSize();
  // Zero sizes would also divide by zero in the scales below. With several planes each side needs
  // at least 2 pixels, because 1 / 2 gives an empty chroma plane.
  if (frame.width == 0 || frame.height == 0 || frame.buffer == nullptr ||
      frame.width > static_cast<uint32_t>(max_size) ||
      frame.height > static_cast<uint32_t>(max_size) ||
      (texture_count > 1 && (frame.width < 2 || frame.height < 2))) {
    return false;
  }
  Plane planes[3];
  PlanesOf(frame, texture_count, format, type, planes);
  // A 640 x 480 I420 frame needs 460800 bytes; a length of 460799 is refused.
  if (PlanesEnd(planes, texture_count) > frame.length) {
    return false;
  }

  // Has to be read before PrepareProgram fills the slot; after a successful build it would always
  // be false.
  const bool program_new = programs_[kind].program == 0;
  if (!PrepareProgram(kind, texture_count)) {
    return false;
  }
  const ProgramSlot &slot = programs_[kind];
  bool recreated = false;
  PrepareTextures(frame, slot, format, type, &recreated);
  // A repeated draw of an unchanged frame reuses the pixels already in the textures.
  if (recreated || frame_changed || program_new) {
    Upload(frame, slot, format, type);
  }

  // Uniform1i writes to the program in use, so this has to precede the sampler loop.
  gl::UseProgram(slot.program);
  for (int i = 0; i < slot.texture_count; ++i) {
    gl::Uniform1i(slot.samplers[i], i);
    gl::ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
    gl::BindTexture(GL_TEXTURE_2D, textures_[i]);
  }
  // Returns to unit 0, so that later binds, such as those in Upload and the unbind at the end, act
  // on that unit.
  gl::ActiveTexture(GL_TEXTURE0);

  // The YUV shaders write alpha 1 and so cover what is below; packed pictures blend by their own
  // alpha.
  gl::Enable(GL_BLEND);
  gl::BlendEquation(GL_FUNC_ADD);
  gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  // PrepareTextures leaves the stored size equal to the frame's, so both scales are 1.
  const float scale_x = static_cast<float>(frame.width) / static_cast<float>(tex_width_);
  const float scale_y = static_cast<float>(frame.height) / static_cast<float>(tex_height_);
  const GlStrip strip = EntryStrip(entry, frame.source_kind == kSourceCamera, scale_x, scale_y,
                                   view_width, view_height);
  if (!strip.positions.empty()) {
    gl::EnableVertexAttribArray(static_cast<GLuint>(slot.position));
    gl::EnableVertexAttribArray(static_cast<GLuint>(slot.texture_coordinate));
    // The pointers lead into the strip's own memory, which GL reads at DrawArrays, so the strip
    // must live until then. No buffer may be bound to GL_ARRAY_BUFFER, or GL would take them as
    // offsets into it.
    gl::VertexAttribPointer(static_cast<GLuint>(slot.position), 2, GL_FLOAT, GL_FALSE,
                            sizeof(GlPoint), strip.positions.data());
    gl::VertexAttribPointer(static_cast<GLuint>(slot.texture_coordinate), 2, GL_FLOAT, GL_FALSE,
                            sizeof(GlPoint), strip.texture_coordinates.data());
    gl::DrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(strip.positions.size()));
  }

  gl::Disable(GL_BLEND);
  gl::BindTexture(GL_TEXTURE_2D, 0);
  return true;
}

} // namespace webrtc
