// The GL renderers drawing for real on Mesa's llvmpipe, read back and compared with pictures
// computed here or made by ffmpeg's converter.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pepper_browser/gl_context.h"
#include "platform/pepper_browser/png_file.h"
#include "render/gl/gl2_render.h"
#include "render/gl/gl_calls.h"
#include "render/gl/video_render_device_opengl_postfilter.h"
#include "testing/ffmpeg_tool.h"
#include "testing/temp_folder.h"

namespace webrtc {
namespace {

// Channels from 0 to 255, in the order in which the read-back bytes come.
struct Rgba {
  int r, g, b, a;
};

const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255};
// Also what the tests expect of the view wherever nothing was drawn.
const Rgba kBlack{0, 0, 0, 255};

// Stays 0 by 0 with no pixels when Render could not create a context.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba; // top row first

  // x and y must lie inside the picture, as nothing checks them here. In a picture 4 wide, pixel
  // (2, 1) starts at byte (1 * 4 + 2) * 4 = 24.
  Rgba At(int x, int y) const {
    const uint8_t *p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// Where a failing picture goes, so it can be looked at.
std::string FailedPicturePath(const std::string &name) {
  // Bazel sets this variable to a folder whose contents it keeps after the test; elsewhere the
  // picture goes to /tmp.
  const char *folder = std::getenv("TEST_UNDECLARED_OUTPUTS_DIR");
  return std::string(folder != nullptr ? folder : "/tmp") + "/" + name + ".png";
}

// Records a test failure itself, without ending the test, so call it only once something has gone
// wrong.
void KeepFailedPicture(const Picture &picture, const std::string &name) {
  const std::string path = FailedPicturePath(name);
  pepper_browser::WritePng(path, picture.width, picture.height, picture.rgba);
  ADD_FAILURE() << "actual picture written to " << path;
}

// The tolerance is inclusive and applies to each channel by itself. Alpha is not compared, so the
// alpha of an expected colour has no effect.
bool Near(const Rgba &a, const Rgba &b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// A pixel position, counted from the top left, and the colour wanted there.
struct Probe {
  int x, y;
  Rgba expected;
};

// Every probe is tried even after a miss, so one run reports all the wrong points. The default
// tolerance of 1 leaves room for rounding.
void ExpectProbes(const Picture &picture, const std::vector<Probe> &probes, const std::string &name,
                  int tolerance = 1) {
  bool failed = false;
  for (const Probe &probe : probes) {
    const Rgba got = picture.At(probe.x, probe.y);
    if (!Near(got, probe.expected, tolerance)) {
      ADD_FAILURE() << name << " at (" << probe.x << ", " << probe.y << "): got " << got.r << ","
                    << got.g << "," << got.b << " expected " << probe.expected.r << ","
                    << probe.expected.g << "," << probe.expected.b;
      failed = true;
    }
  }
  // After the loop, so that several misses still write the picture only once.
  if (failed) {
    KeepFailedPicture(picture, name);
  }
}

// A picture in the four colours by quadrant, as RGBA (kind 4).
VideoFrame QuadrantFrame(uint32_t width, uint32_t height) {
  VideoFrame frame(kVideoARGB);
  frame.width = width;
  frame.height = height;
  frame.VerifyAndAllocate(width * height * 4);
  // DrawFrame holds this length against what the planes need, here width * height * 4, or 1024
  // bytes for 16 x 16; the short-buffer test takes one byte off and expects a refusal.
  frame.SetLength(width * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const bool right = x >= width / 2;
      const bool bottom = y >= height / 2;
      // Four different colours make each turn and each mirroring give a distinct arrangement,
      // which one probe per quadrant can tell apart.
      const Rgba c = bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
      uint8_t *p = frame.buffer + (y * width + x) * 4;
      p[0] = static_cast<uint8_t>(c.r);
      p[1] = static_cast<uint8_t>(c.g);
      p[2] = static_cast<uint8_t>(c.b);
      p[3] = 255;
    }
  }
  return frame;
}

// The whole picture over the whole view. The corner radius is not set here; tests that want round
// corners set entry.extra themselves.
RenderPlacement FullView(int rotation = 0) {
  RenderPlacement entry;
  entry.rect = {0.f, 1.f, 0.f, 1.f};
  entry.crop = {0.f, 1.f, 0.f, 1.f};
  entry.rotation = rotation;
  entry.draw = true;
  return entry;
}

// Each call of Render makes its own context, device and picture, so no GL state passes from one
// case to the next. Only filtering_ outlives the call.
class GlRenderersTest : public ::testing::Test {
protected:
  // Runs once before the first test of the suite, and so before these tests create their first
  // context, which is when the variables have to be in place.
  static void SetUpTestSuite() {
    // The same rasteriser on every machine.
    setenv("EGL_PLATFORM", "surfaceless", 1);
    // Makes Mesa rasterise in software even where there is a GPU, whose rounding could differ.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  }

  // One frame of a view: the device begins it, `draw` runs with the context current, the
  // device ends it; the picture comes back top row first.
  Picture Render(int width, int height, const std::function<void()> &draw,
                 const std::string &params = "") {
    Picture picture;
    // Without a context the failure is recorded and an empty picture returned; draw is then never
    // run.
    auto context = pepper_browser::GlContext::Create(width, height);
    if (!context) {
      ADD_FAILURE() << "no EGL context";
      return picture;
    }
    // The device lives and dies inside this closure, and so does a stream made in draw, so their
    // GL objects are created and deleted while the context is current.
    context->Use([&] {
      VideoRenderDeviceOpenglPostfilter device;
      // The parameters go in before BeginFrame, so they are set for the one frame that is drawn.
      device.SetParams(params);
      device.BeginFrame(nullptr, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
      draw();
      device.EndFrame();
      // Copied out here because the device is gone when the closure ends.
      filtering_ = device.filtering();
    });
    picture.rgba = context->Present(&picture.width, &picture.height);
    return picture;
  }

  // One stream drawing `frame` once by `entry`; the stream's result goes to `drawn`.
  Picture RenderFrame(int width, int height, const VideoFrame &frame, const RenderPlacement &entry,
                      bool *drawn = nullptr, const std::string &params = "") {
    return Render(
        width, height,
        [&] {
          // Made inside the closure for the sake of the current context, and destroyed before the
          // device's EndFrame.
          GL2_Render stream;
          // The stream is new and its textures are still empty, so the frame is passed as changed.
          const bool result = stream.DrawFrame(1, frame, true, entry, static_cast<float>(width),
                                               static_cast<float>(height));
          if (drawn != nullptr) {
            *drawn = result;
          }
        },
        params);
  }

  // Whether the device was filtering in the latest Render; each call that gets a context
  // overwrites it.
  bool filtering_ = false;
};

// Follows the four colours through each placement. Turning by 90 is clockwise: blue, at the
// picture's bottom left, arrives at the top left, and red moves from there to the top right.
// Cropping to the left half stretches red and blue over the full width. At 45 degrees EntryStrip
// returns no points, so the view stays black.
TEST_F(GlRenderersTest, RotationsCropsAndMirroring) {
  struct Case {
    const char *name;
    int rotation;
    bool camera;
    int corner_radius;
    ViewRect crop;
    Rgba top_left, top_right, bottom_left, bottom_right;
  };
  const ViewRect whole{0.f, 1.f, 0.f, 1.f};
  const ViewRect left_half{0.f, 0.5f, 0.f, 1.f};
  const Case cases[] = {
      {"rotation_0", 0, false, 0, whole, kRed, kGreen, kBlue, kWhite},
      {"rotation_90", 90, false, 0, whole, kBlue, kRed, kWhite, kGreen},
      {"rotation_180", 180, false, 0, whole, kWhite, kBlue, kGreen, kRed},
      {"rotation_270", 270, false, 0, whole, kGreen, kWhite, kRed, kBlue},
      {"rotation_45", 45, false, 0, whole, kBlack, kBlack, kBlack, kBlack},
      {"camera_mirrored", 0, true, 0, whole, kGreen, kRed, kWhite, kBlue},
      {"crop_left_half", 0, false, 0, left_half, kRed, kRed, kBlue, kBlue},
      {"rounded_0", 0, false, 12, whole, kRed, kGreen, kBlue, kWhite},
      {"rounded_90", 90, false, 12, whole, kBlue, kRed, kWhite, kGreen},
      {"rounded_180", 180, false, 12, whole, kWhite, kBlue, kGreen, kRed},
      {"rounded_270", 270, false, 12, whole, kGreen, kWhite, kRed, kBlue},
      {"rounded_camera_mirrored", 0, true, 12, whole, kGreen, kRed, kWhite, kBlue},
  };
  VideoFrame frame = QuadrantFrame(16, 16);
  for (const Case &c : cases) {
    // Camera frames are drawn mirrored left to right. The one frame serves all the cases, so its
    // source is set anew each time.
    frame.source_kind = c.camera ? kSourceCamera : kSourceNone;
    RenderPlacement entry = FullView(c.rotation);
    entry.crop = c.crop;
    entry.extra = c.corner_radius;
    const Picture picture = RenderFrame(64, 64, frame, entry);
    // The centres of the 32-pixel quadrants, far from the seams where colours could blend. They
    // also lie beyond the 12 pixels that a rounded corner takes up, so the same four probes serve
    // both shapes.
    std::vector<Probe> probes = {{16, 16, c.top_left},
                                 {48, 16, c.top_right},
                                 {16, 48, c.bottom_left},
                                 {48, 48, c.bottom_right}};
    // The middle of pixel (0, 0) is 11.5 pixels from the arc's centre each way, about 16.3 in a
    // straight line, which is more than the radius of 12, so the corner pixels must stay black.
    if (c.corner_radius != 0) {
      for (Probe corner : {Probe{0, 0, kBlack}, Probe{63, 0, kBlack}, Probe{0, 63, kBlack},
                           Probe{63, 63, kBlack}, Probe{32, 0, {}}, Probe{0, 32, {}}}) {
        if (corner.x == 32 || corner.y == 32) {
          continue; // edge midpoints straddle two quadrants; covered is all that matters
        }
        probes.push_back(corner);
      }
    }
    ExpectProbes(picture, probes, c.name);
  }
}

// Checks that y0 counts from the top of the view although GL counts from the bottom: the lower
// half is asked for, and the rows above 32 must stay black. Probes on both sides of the left and
// right edges, such as x 15 and 17, would show a shift of two pixels.
TEST_F(GlRenderersTest, PlacementInTheView) {
  VideoFrame frame = QuadrantFrame(8, 8);
  RenderPlacement entry = FullView();
  entry.rect = {0.25f, 0.75f, 0.5f, 1.f}; // x 16..48, y 32..64 of a 64 x 64 view
  const Picture picture = RenderFrame(64, 64, frame, entry);
  ExpectProbes(picture,
               {{15, 40, kBlack},
                {17, 33, kRed},
                {46, 33, kGreen},
                {17, 62, kBlue},
                {46, 62, kWhite},
                {49, 40, kBlack},
                {32, 30, kBlack}},
               "placement");
}

struct SolidKind {
  const char *name;
  int32_t kind;
  // Its size also gives the bytes per pixel, from which the frame's length is worked out.
  std::vector<uint8_t> pixel; // one pixel's bytes
  Rgba expected;
};

TEST_F(GlRenderersTest, EachRgbKindFillsTheView) {
  // The 4444 word is stored low byte first, so the bytes 0x0F, 0xF8 read as 0xF80F. A 4-bit value
  // n becomes n * 17 in 8 bits, so green 8 gives 136 and red 15 gives 255.
  const SolidKind kinds[] = {
      {"rgb24", kVideoRGB24, {10, 200, 90}, {10, 200, 90, 255}},
      {"rgba", kVideoARGB, {200, 30, 60, 255}, {200, 30, 60, 255}},
      // 4 bits per component in a 16-bit word: red 0xF, green 0x8, blue 0x0, alpha 0xF.
      {"rgba4444", kVideoARGB4444, {0x0F, 0xF8}, {255, 136, 0, 255}},
  };
  for (const SolidKind &k : kinds) {
    VideoFrame frame(k.kind);
    // Six RGB pixels make a row of 18 bytes, which is no multiple of 4. Uploaded with GL's default
    // row alignment, each row would be read 20 bytes after the last and its components would
    // change places, which a solid colour then shows.
    frame.width = 6;
    frame.height = 5;
    const uint32_t bytes = 6 * 5 * static_cast<uint32_t>(k.pixel.size());
    frame.VerifyAndAllocate(bytes);
    frame.SetLength(bytes);
    for (uint32_t i = 0; i < bytes; ++i) {
      frame.buffer[i] = k.pixel[i % k.pixel.size()];
    }
    const Picture picture = RenderFrame(24, 20, frame, FullView());
    ExpectProbes(picture, {{0, 0, k.expected}, {23, 19, k.expected}, {12, 10, k.expected}}, k.name);
  }
}

// A Y plane that rises slowly left to right and flat chroma, as I420 bytes.
std::vector<uint8_t> YuvTestBytes(int width, int height, uint8_t u, uint8_t v) {
  // Luma runs from 60 to 122 over 32 columns; past column 97 it would no longer fit a byte. The
  // chroma planes are half as wide and half as high, so 32 x 32 takes 1024 + 256 + 256 = 1536
  // bytes.
  std::vector<uint8_t> bytes;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bytes.push_back(static_cast<uint8_t>(60 + x * 2));
    }
  }
  bytes.insert(bytes.end(), static_cast<size_t>(width / 2 * (height / 2)), u);
  bytes.insert(bytes.end(), static_cast<size_t>(width / 2 * (height / 2)), v);
  return bytes;
}

// Takes ffmpeg's conversion as the reference, so that the shaders' colour arithmetic is not
// checked against a copy of itself. Both layouts carry the same samples and must match the same
// expected bytes.
TEST_F(GlRenderersTest, YuvKindsMatchFfmpegsConversion) {
  if (!testing_media::FfmpegAvailable()) {
    GTEST_SKIP() << "ffmpeg is not installed";
  }
  constexpr int kSize = 32;
  struct Colour {
    const char *name;
    uint8_t u, v;
  };
  // 128 is neutral chroma, so the grey case tests luma alone, while the other two move U and V to
  // opposite sides of it.
  const Colour colours[] = {{"reddish", 90, 200}, {"bluish", 200, 110}, {"grey", 128, 128}};
  talk_base::TempFolder folder;
  for (const Colour &colour : colours) {
    const std::vector<uint8_t> i420 = YuvTestBytes(kSize, kSize, colour.u, colour.v);
    ASSERT_TRUE(folder.WriteFile("in.yuv", std::string(i420.begin(), i420.end())));
    // The size is spelled out in the command and has to follow kSize.
    ASSERT_TRUE(testing_media::RunFfmpeg("-f rawvideo -pix_fmt yuv420p -s 32x32 -i '" +
                                         folder.path() + "in.yuv' -f rawvideo -pix_fmt rgba '" +
                                         folder.path() + "out.rgba'"));
    const std::string expected_bytes = folder.ReadFile("out.rgba");
    // Fatal, because the probes below read this string by offset without further checks.
    ASSERT_EQ(static_cast<size_t>(kSize * kSize * 4), expected_bytes.size());

    // The same picture as I420 and as Y plus interleaved U/V.
    VideoFrame planar(kVideoI420);
    planar.width = planar.height = kSize;
    planar.CopyBuffer(static_cast<uint32_t>(i420.size()), i420.data());
    VideoFrame interleaved(kVideoNV12);
    interleaved.width = interleaved.height = kSize;
    // The Y plane is shared with the I420 bytes; 256 U/V pairs follow it, U first, which again
    // makes 1536 bytes.
    std::vector<uint8_t> nv12(i420.begin(), i420.begin() + kSize * kSize);
    for (int i = 0; i < kSize / 2 * (kSize / 2); ++i) {
      nv12.push_back(colour.u);
      nv12.push_back(colour.v);
    }
    interleaved.CopyBuffer(static_cast<uint32_t>(nv12.size()), nv12.data());

    for (const VideoFrame *frame : {&planar, &interleaved}) {
      const std::string name = std::string(colour.name) + (frame == &planar ? "_i420" : "_nv12");
      // The view is as large as the frame, so each pixel shows one luma sample and can be compared
      // with ffmpeg's pixel at the same place.
      const Picture picture = RenderFrame(kSize, kSize, *frame, FullView());
      std::vector<Probe> probes;
      // Steps of 6 and 5 from 1 give 6 rows of 7 columns, with even and odd columns both among
      // them.
      for (int y = 1; y < kSize; y += 6) {
        for (int x = 1; x < kSize; x += 5) {
          const uint8_t *e =
              reinterpret_cast<const uint8_t *>(expected_bytes.data()) + (y * kSize + x) * 4;
          probes.push_back({x, y, {e[0], e[1], e[2], 255}});
        }
      }
      // A wider tolerance than usual, as the shader and ffmpeg round differently.
      ExpectProbes(picture, probes, name, 2);
    }
  }
}

// With 33 bytes to a row, GL's default alignment of 4 would step 36 bytes, and each row would
// begin three samples too late.
TEST_F(GlRenderersTest, OddWidthI420DrawsWithoutShear) {
  // Columns alternate dark and light; a row read at the wrong stride would shift the pattern.
  constexpr uint32_t kWidth = 33;
  constexpr uint32_t kHeight = 8;
  VideoFrame frame(kVideoI420);
  frame.width = kWidth;
  frame.height = kHeight;
  std::vector<uint8_t> bytes;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      bytes.push_back(x % 2 == 0 ? 30 : 220);
    }
  }
  // The chroma planes round the odd width down: 16 x 4 = 64 bytes each, 128 for both, after 264
  // bytes of luma.
  bytes.insert(bytes.end(), 2 * (kWidth / 2) * (kHeight / 2), 128);
  frame.CopyBuffer(static_cast<uint32_t>(bytes.size()), bytes.data());
  const Picture picture = RenderFrame(kWidth, kHeight, frame, FullView());
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      // With neutral chroma the result is grey, so green alone will do; luma 30 and 220 fall well
      // to either side of 100.
      const bool dark = picture.At(static_cast<int>(x), static_cast<int>(y)).g < 100;
      if (dark != (x % 2 == 0)) {
        KeepFailedPicture(picture, "odd_width_i420");
        // FAIL leaves the test at the first wrong pixel, so the picture is written once and not
        // for every pixel that follows.
        FAIL() << "row " << y << " column " << x << " is out of step";
      }
    }
  }
}

// Each case spoils one property of a good frame and offers it to a stream, which must refuse it.
// The same stream then gets a good frame, to show that a refusal leaves nothing behind that stops
// later drawing.
TEST_F(GlRenderersTest, BadFramesDrawNothingAndTheNextGoodOneDraws) {
  struct Case {
    const char *name;
    std::function<void(VideoFrame *)> spoil;
  };
  const Case cases[] = {
      {"zero width", [](VideoFrame *f) { f->width = 0; }},
      {"short buffer", [](VideoFrame *f) { f->SetLength(f->length - 1); }},
      {"larger than any texture", [](VideoFrame *f) { f->width = 1u << 20; }},
      {"unlisted kind", [](VideoFrame *f) { f->video_type = kVideoYUY2; }},
      {"native handle", [](VideoFrame *f) { f->native_handle = f; }},
  };
  for (const Case &c : cases) {
    VideoFrame bad = QuadrantFrame(8, 8);
    c.spoil(&bad);
    const VideoFrame good = QuadrantFrame(8, 8);
    // Both start at the opposite of what is expected, so a draw that never ran fails the checks
    // too.
    bool bad_drawn = true;
    bool good_drawn = false;
    // Uses Render rather than RenderFrame because both frames have to go to one and the same
    // stream.
    const Picture picture = Render(16, 16, [&] {
      GL2_Render stream;
      bad_drawn = stream.DrawFrame(1, bad, true, FullView(), 16, 16);
      good_drawn = stream.DrawFrame(1, good, true, FullView(), 16, 16);
    });
    EXPECT_FALSE(bad_drawn) << c.name;
    EXPECT_TRUE(good_drawn) << c.name;
    // The good frame must cover the view, whatever happened to the one before it.
    ExpectProbes(picture, {{4, 4, kRed}, {12, 12, kWhite}}, c.name);
  }
}

// A checkerboard of one-pixel black and white squares, RGBA.
VideoFrame Checkerboard(uint32_t size) {
  VideoFrame frame(kVideoARGB);
  frame.width = frame.height = size;
  frame.VerifyAndAllocate(size * size * 4);
  frame.SetLength(size * size * 4);
  for (uint32_t i = 0; i < size * size; ++i) {
    // Column plus row decides the colour: an even sum, such as pixel (0, 0), is black and an odd
    // one white.
    const uint8_t level = ((i % size) + (i / size)) % 2 == 0 ? 0 : 255;
    // Sets only the three colour bytes; alpha is set apart so that the black squares are opaque as
    // well.
    std::memset(frame.buffer + i * 4, level, 3);
    frame.buffer[i * 4 + 3] = 255;
  }
  return frame;
}

// Runs the device's filter through its parameter string and judges the result by properties
// instead of exact pixels. Half black and half white averages 127.5, so blurred pixels may lie
// from 116 to 140. With saturation 0 the three channels of a coloured picture must come within 3
// of each other.
TEST_F(GlRenderersTest, PostFilter) {
  struct Case {
    const char *name;
    const char *params;
    bool checkerboard;
    bool filtering;
    std::function<bool(const Rgba &)> check;
  };
  const Case cases[] = {
      {"off draws the picture itself", "effect=0", true, false,
       [](const Rgba &c) { return c.g == 0 || c.g == 255; }},
      {"blur gives the checkerboard's mean",
       "effect=255;saturation=255;gs_alpha=0;blur_radius=4;blur_downsample=2", true, true,
       [](const Rgba &c) { return std::abs(c.g - 128) <= 12; }},
      {"saturation 0 gives grey", "effect=255;saturation=0;gs_alpha=0;blur_radius=1", false, true,
       [](const Rgba &c) { return std::abs(c.r - c.g) <= 3 && std::abs(c.g - c.b) <= 3; }},
  };
  for (const Case &c : cases) {
    // Frame and view are both 64 x 64, so with the effect off one sample falls on one pixel and
    // nothing is blended.
    const VideoFrame frame = c.checkerboard ? Checkerboard(64) : QuadrantFrame(64, 64);
    const Picture picture = RenderFrame(64, 64, frame, FullView(), nullptr, c.params);
    // Asks the device itself as well, since the pixels alone do not prove that the filter ran or
    // stayed off.
    EXPECT_EQ(c.filtering, filtering_) << c.name;
    bool failed = false;
    // Sixteen points at 8, 24, 40 and 56 each way, none of them near the quadrants' seams at 32.
    for (int y = 8; y < 64; y += 16) {
      for (int x = 8; x < 64; x += 16) {
        if (!c.check(picture.At(x, y))) {
          failed = true;
          ADD_FAILURE() << c.name << " at " << x << "," << y << ": " << picture.At(x, y).r << ","
                        << picture.At(x, y).g << "," << picture.At(x, y).b;
        }
      }
    }
    if (failed) {
      KeepFailedPicture(picture, "postfilter");
    }
  }
}

// PSNR over the colour channels of two pictures of one size; infinity when they are equal.
double ColourPsnr(const Picture &a, const Picture &b) {
  // Walks both pictures by the length of the first, so they must have the same size; the caller
  // asserts that beforehand.
  double squared = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) {
    if (i % 4 != 3) {
      const double difference = static_cast<double>(a.rgba[i]) - b.rgba[i];
      squared += difference * difference;
    }
  }
  // Only three of every four bytes were summed, hence the 3 / 4.
  const double mean = squared / (static_cast<double>(a.rgba.size()) * 3 / 4);
  // Equal pictures would divide by zero, so they get infinity, which passes any lower bound. If
  // every channel is off by 1, the mean is 1 and the result about 48.1 dB.
  return mean == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mean);
}

// Each channel's difference, four times as bright, opaque.
Picture DiffPicture(const Picture &a, const Picture &b) {
  Picture diff = a;
  for (size_t i = 0; i < diff.rgba.size(); ++i) {
    // A difference of 10 shows as 40, and from 64 upwards the value is held at 255 so that it does
    // not wrap round to dark.
    diff.rgba[i] =
        i % 4 == 3 ? 255 : static_cast<uint8_t>(std::min(255, 4 * std::abs(a.rgba[i] - b.rgba[i])));
  }
  return diff;
}

// Pictures whose every pixel matters, compared with reviewed pictures in render/gl/testdata; other
// Mesa versions may round differently, hence a PSNR bound rather than equal bytes. With
// TELVO_WRITE_GOLDEN_PICTURES set the pictures are written there instead, to be reviewed.
TEST_F(GlRenderersTest, BlurAndRoundedCornersMatchTheirReviewedPictures) {
  // 35 dB corresponds to a mean squared difference of about 20.6, or roughly 4.5 levels per
  // channel.
  constexpr double kMinPsnr = 35;
  struct Case {
    const char *name;
    VideoFrame frame;
    RenderPlacement entry;
    const char *params;
  };
  RenderPlacement inset = FullView();
  // In the view of 48 pixels this is 6 to 42 each way, so the 10-pixel corners have background
  // around them.
  inset.rect = {0.125f, 0.875f, 0.125f, 0.875f};
  inset.extra = 10;
  RenderPlacement rotated = inset;
  rotated.rotation = 90;
  const Case cases[] = {
      {"postfilter_blur", QuadrantFrame(16, 16), FullView(),
       "effect=255;saturation=255;gs_alpha=0;blur_radius=6;blur_downsample=2"},
      {"rounded_corners", QuadrantFrame(16, 16), inset, "effect=0"},
      {"rounded_corners_rotated", QuadrantFrame(16, 16), rotated, "effect=0"},
  };
  // When this is set, each case writes its picture over the golden one and compares nothing, so
  // such a run says nothing about whether the drawing is right.
  const bool write = std::getenv("TELVO_WRITE_GOLDEN_PICTURES") != nullptr;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Picture actual = RenderFrame(48, 48, c.frame, c.entry, nullptr, c.params);
    const std::string golden_path = std::string(RENDER_TEST_DATA) + "/" + c.name + ".png";
    if (write) {
      EXPECT_TRUE(pepper_browser::WritePng(golden_path, actual.width, actual.height, actual.rgba));
      continue;
    }
    Picture golden;
    // Fatal: a golden picture that cannot be read ends the whole test, and the cases after it are
    // not run.
    ASSERT_TRUE(pepper_browser::ReadPng(golden_path, &golden.width, &golden.height, &golden.rgba))
        << golden_path;
    // The sizes must agree before ColourPsnr and DiffPicture index both pictures with one counter.
    ASSERT_EQ(golden.width, actual.width);
    ASSERT_EQ(golden.height, actual.height);
    const double psnr = ColourPsnr(actual, golden);
    EXPECT_GE(psnr, kMinPsnr);
    // Leaves two pictures to look at: the brightened difference and the actual drawing.
    if (psnr < kMinPsnr) {
      const Picture diff = DiffPicture(actual, golden);
      pepper_browser::WritePng(FailedPicturePath(std::string(c.name) + "_diff"), diff.width,
                               diff.height, diff.rgba);
      KeepFailedPicture(actual, c.name);
    }
  }
}

// Draws with a framebuffer of the test's own bound, to show that a device without parameters
// neither draws elsewhere nor leaves another framebuffer bound.
TEST_F(GlRenderersTest, WithTheEffectOffTheDeviceDrawsIntoTheCallersFramebuffer) {
  auto context = pepper_browser::GlContext::Create(16, 16);
  ASSERT_TRUE(context);
  std::vector<uint8_t> target_pixels(16 * 16 * 4);
  // Starts at a value that differs from the framebuffer's name, so the comparison fails if the
  // query stores nothing.
  GLint bound_after = -1;
  context->Use([&] {
    GLuint framebuffer = 0;
    GLuint texture = 0;
    gl::GenFramebuffers(1, &framebuffer);
    gl::GenTextures(1, &texture);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    // The null pointer reserves storage without filling it, so the pixels read back later have to
    // come from the drawing.
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Attaches to whichever framebuffer is bound, so it has to follow the bind above.
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    {
      // The inner scope destroys stream and device before the binding is read, so a change made by
      // their destructors would be noticed too.
      VideoRenderDeviceOpenglPostfilter device;
      GL2_Render stream;
      device.BeginFrame(nullptr, 16, 16);
      const VideoFrame frame = QuadrantFrame(8, 8);
      stream.DrawFrame(1, frame, true, FullView(), 16, 16);
      device.EndFrame();
    }
    gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound_after);
    // Reads from the bound framebuffer, and so has to come before the test binds 0 again.
    gl::ReadPixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, target_pixels.data());
    EXPECT_EQ(static_cast<GLint>(framebuffer), bound_after);
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::DeleteFramebuffers(1, &framebuffer);
    gl::DeleteTextures(1, &texture);
  });
  // GL's first row is the bottom one: blue on the left of it.
  EXPECT_EQ(0, target_pixels[0]);
  // Bytes 0 and 2 are the first pixel's red and blue. A picture drawn upside down would have its
  // red quadrant here and give 255 and 0 instead.
  EXPECT_EQ(255, target_pixels[2]);
}

} // namespace
} // namespace webrtc
