// The host's drawing surfaces: a swap or flush completes only after its picture was shown by the
// page (saved as PNG, upright, in the right colours), one at a time, on the caller's loop; and
// 2D images and surfaces refuse or clip what does not fit.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/pepper_browser/browser.h"
#include "platform/pepper_browser/host_graphics_2d.h"
#include "platform/pepper_browser/png_file.h"
#include "testing/temp_folder.h"

namespace pepper_browser {
namespace {

// The sides differ, so a picture with width and height exchanged fails the size checks, and the
// even height gives two halves of three rows each.
constexpr int kWidth = 8;
constexpr int kHeight = 6;
constexpr uint32_t kColorBufferBit = 0x4000;
constexpr uint32_t kScissorTest = 0x0C11;
// Colours of the picture's top and bottom halves, RGBA.
const uint8_t kTop[4] = {200, 40, 10, 255};
// Red and blue differ in both colours, so a swapped channel order shows, as does an upside-down
// picture. Alpha is 255, where premultiplied and straight values are equal, so the same numbers
// serve for drawing and for the check on the PNG.
const uint8_t kBottom[4] = {10, 90, 220, 255};

// The cast is unchecked: T must be the table type that belongs to the name, or calls go through
// the wrong function pointers.
template <class T> const T *Table(const char *name) {
  return static_cast<const T *>(Browser::GetInterface(name));
}

// A surface of one kind, filled with the two halves, flushed with the callback.
struct Surface {
  // Goes into the failure messages, as the tests run the same steps for each kind.
  const char *name;
  std::function<PP_Resource(PP_Instance)> create;
  // Returns what the flush or swap returned, so a caller can tell a pending one from a refused
  // one.
  std::function<int32_t(PP_Instance, PP_Resource, PP_CompletionCallback)> fill_and_flush;
};

// Created as always opaque, so the presenter gets alpha 255 whatever was painted.
PP_Resource Make2D(PP_Instance instance) {
  const PP_Size size{kWidth, kHeight};
  return Table<PPB_Graphics2D_1_1>(PPB_GRAPHICS_2D_INTERFACE_1_1)->Create(instance, &size, PP_TRUE);
}

// Draws the two halves into a new image of the given format, copies it to the surface and flushes.
// A call made while a flush is pending still repaints the surface; only the flush itself is
// refused.
int32_t Flush2D(PP_ImageDataFormat format, PP_Instance instance, PP_Resource surface,
                PP_CompletionCallback done) {
  auto images = Table<PPB_ImageData_1_0>(PPB_IMAGEDATA_INTERFACE_1_0);
  const PP_Size size{kWidth, kHeight};
  // PP_FALSE leaves the image uncleared, which is fine here because the loops below write every
  // pixel before it is used.
  const PP_Resource image = images->Create(instance, format, &size, PP_FALSE);
  PP_ImageDataDesc desc{};
  images->Describe(image, &desc);
  auto *pixels = static_cast<uint8_t *>(images->Map(image));
  const bool bgra = format == PP_IMAGEDATAFORMAT_BGRA_PREMUL;
  for (int y = 0; y < kHeight; ++y) {
    // With a height of 6, rows 0 to 2 take the top colour and rows 3 to 5 the bottom one.
    const uint8_t *colour = y < kHeight / 2 ? kTop : kBottom;
    for (int x = 0; x < kWidth; ++x) {
      // Rows are stepped by the stride the image reports, in bytes, and pixels by 4 bytes.
      uint8_t *pixel = pixels + y * desc.stride + x * 4;
      // In BGRA the first byte is blue, so kTop is stored as 10, 40, 200, 255; in RGBA it is
      // stored as 200, 40, 10, 255.
      pixel[0] = colour[bgra ? 2 : 0];
      pixel[1] = colour[1];
      pixel[2] = colour[bgra ? 0 : 2];
      pixel[3] = colour[3];
    }
  }
  images->Unmap(image);
  auto graphics = Table<PPB_Graphics2D_1_0>(PPB_GRAPHICS_2D_INTERFACE_1_0);
  graphics->ReplaceContents(surface, image);
  // ReplaceContents has copied the pixels into the surface, so the image can go before the flush
  // completes.
  Browser::Get()->resources().Release(image);
  return graphics->Flush(surface, done);
}

PP_Resource Make3D(PP_Instance instance) {
  // Pairs of attribute and value; the closing NONE has no value and ends the list.
  const int32_t attributes[] = {PP_GRAPHICS3DATTRIB_WIDTH, kWidth, PP_GRAPHICS3DATTRIB_HEIGHT,
                                kHeight, PP_GRAPHICS3DATTRIB_NONE};
  return Table<PPB_Graphics3D_1_0>(PPB_GRAPHICS_3D_INTERFACE_1_0)->Create(instance, 0, attributes);
}

// Clears the whole context to the bottom colour, then clears only the upper half again through the
// scissor, so no shaders are needed. The order matters: the full clear would wipe out the top half
// if it came second.
int32_t Swap3D(PP_Instance, PP_Resource context, PP_CompletionCallback done) {
  auto gl = Table<PPB_OpenGLES2>(PPB_OPENGLES2_INTERFACE_1_0);
  gl->Viewport(context, 0, 0, kWidth, kHeight);
  gl->ClearColor(context, kBottom[0] / 255.f, kBottom[1] / 255.f, kBottom[2] / 255.f, 1);
  gl->Clear(context, kColorBufferBit);
  // GL counts rows from the bottom: this is the picture's top half.
  gl->Enable(context, kScissorTest);
  // The box starts at GL row 3 and is 3 rows high, so it covers GL rows 3 to 5, which become rows
  // 0 to 2 of the picture once it is flipped.
  gl->Scissor(context, 0, kHeight / 2, kWidth, kHeight / 2);
  gl->ClearColor(context, kTop[0] / 255.f, kTop[1] / 255.f, kTop[2] / 255.f, 1);
  gl->Clear(context, kColorBufferBit);
  // The scissor test stays with the context between calls; left on, it would limit the first clear
  // of the next call to the top half.
  gl->Disable(context, kScissorTest);
  return Table<PPB_Graphics3D_1_0>(PPB_GRAPHICS_3D_INTERFACE_1_0)->SwapBuffers(context, done);
}

// Each test walks this table, so a new kind of surface is covered by adding a row.
const Surface kSurfaces[] = {
    {"2D RGBA", &Make2D,
     [](PP_Instance i, PP_Resource s, PP_CompletionCallback d) {
       return Flush2D(PP_IMAGEDATAFORMAT_RGBA_PREMUL, i, s, d);
     }},
    {"2D BGRA", &Make2D,
     [](PP_Instance i, PP_Resource s, PP_CompletionCallback d) {
       return Flush2D(PP_IMAGEDATAFORMAT_BGRA_PREMUL, i, s, d);
     }},
    {"3D", &Make3D, &Swap3D},
};

// What a completion saw when it ran.
struct Completion {
  // The callback carries a plain pointer to this object, so it must outlive the run of the loop
  // that delivers it. The tests keep it on the stack until that loop has returned.
  Completion(Browser *browser, PP_Instance instance, std::shared_ptr<HostMessageLoop> quit)
      : browser(browser), instance(instance), quit(std::move(quit)) {}

  Browser *browser;
  PP_Instance instance;
  std::shared_ptr<HostMessageLoop> quit; // the loop to leave once it ran
  bool ran = false;
  // Starts as a value that is not PP_OK, and presented starts at -1, so a completion that never
  // ran cannot pass for a good one.
  int32_t result = 1;
  int presented = -1;
  std::shared_ptr<HostMessageLoop> loop;
  std::chrono::steady_clock::time_point at;

  PP_CompletionCallback callback() { return PP_CompletionCallback{&Completion::Run, this, 0}; }
  static void Run(void *self, int32_t result) {
    auto *done = static_cast<Completion *>(self);
    done->ran = true;
    done->result = result;
    // The count is read inside the callback, not after the loop ends, because the point is how
    // many pictures were shown by the time the completion ran.
    done->presented = done->browser->presenter().Presented(done->instance);
    done->loop = HostMessageLoop::Current();
    done->at = std::chrono::steady_clock::now();
    // Comes last: once the loop is left, the test reads the fields filled in above.
    done->quit->PostQuit(false);
  }
};

// Gives each test its own Browser that saves its frames in a temporary folder. The folder is
// declared before the browser because its path is needed to build the options, and so it is also
// destroyed after the browser.
class SurfaceTest : public ::testing::Test {
protected:
  SurfaceTest() : browser_(Options(folder_)) {}

  static BrowserOptions Options(const talk_base::TempFolder &folder) {
    BrowserOptions options;
    options.frames_dir = folder.path();
    return options;
  }

  // Runs the main loop until it is told to quit, or a generous time has passed.
  void RunMainLoop() {
    // The delayed quit, 10 seconds ahead, turns a completion that never arrives into a failed
    // expectation instead of a hang.
    browser_.main_loop()->PostWork(PP_CompletionCallback{&Quit, browser_.main_loop().get(), 0},
                                   10000, PP_OK);
    browser_.main_loop()->Run();
  }
  static void Quit(void *loop, int32_t result) {
    // Work handed back with another result did not come due, so it must not quit the loop.
    if (result == PP_OK)
      static_cast<HostMessageLoop *>(loop)->PostQuit(false);
  }

  void ExpectFrameShown(const char *name, PP_Instance instance) {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    // Frame numbers start at 0 for each instance, so this is the first picture the instance
    // showed.
    const std::string file =
        folder_.path() + "/instance" + std::to_string(instance) + "_frame00000.png";
    ASSERT_TRUE(ReadPng(file, &width, &height, &rgba)) << name;
    ASSERT_EQ(kWidth, width) << name;
    ASSERT_EQ(kHeight, height) << name;
    // Every row, so that a flip that misses or repeats a row shows.
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t *colour = y < kHeight / 2 ? kTop : kBottom;
      // Looks at the last pixel of the row: for y = 0 that is pixel 7, bytes 28 to 31. The
      // tolerance of 1 allows for rounding of the 3D colours, which pass through floats.
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(colour[c], rgba[((y + 1) * kWidth - 1) * 4 + c], 1)
            << name << " row " << y << ", channel " << c;
    }
  }

  talk_base::TempFolder folder_;
  Browser browser_;
};

TEST_F(SurfaceTest, FlushCompletesOnlyAfterThePictureWasShown) {
  PP_Instance instance = 10;
  for (const Surface &surface : kSurfaces) {
    SCOPED_TRACE(surface.name);
    // A new instance for each kind starts with a count of 0 and its own frame00000 file.
    ++instance;
    const PP_Resource id = surface.create(instance);
    ASSERT_NE(0, id);
    Completion done{&browser_, instance, browser_.main_loop()};
    // Taken before the flush, so the time measured to the third completion cannot come out shorter
    // than the real gap.
    const auto first_flush = std::chrono::steady_clock::now();
    ASSERT_EQ(PP_OK_COMPLETIONPENDING, surface.fill_and_flush(instance, id, done.callback()));
    EXPECT_FALSE(done.ran);
    // Nothing can have been shown yet: the delivery waits in the main loop, which this thread has
    // not run.
    EXPECT_EQ(0, browser_.presenter().Presented(instance));
    Completion second{&browser_, instance, browser_.main_loop()};
    // The surface has a picture on its way, so this one is refused and its callback is never
    // queued, as second.ran confirms below.
    EXPECT_EQ(PP_ERROR_INPROGRESS, surface.fill_and_flush(instance, id, second.callback()));
    RunMainLoop();
    ASSERT_TRUE(done.ran);
    EXPECT_EQ(PP_OK, done.result);
    EXPECT_EQ(1, done.presented);
    EXPECT_FALSE(second.ran);
    ExpectFrameShown(surface.name, instance);
    // The next flush is taken again, and shown a display refresh after the first (the
    // compositor counts whole milliseconds, so the refresh may come up to one early).
    Completion third{&browser_, instance, browser_.main_loop()};
    EXPECT_EQ(PP_OK_COMPLETIONPENDING, surface.fill_and_flush(instance, id, third.callback()));
    RunMainLoop();
    // Two and not three: the refused flush added no picture.
    EXPECT_EQ(2, third.presented);
    EXPECT_GE(third.at - first_flush, std::chrono::milliseconds(FramePresenter::kRefreshMs - 1));
    browser_.resources().Release(id);
  }
}

TEST_F(SurfaceTest, FlushFromADrawingThreadCompletesOnItsLoop) {
  PP_Instance instance = 20;
  for (const Surface &surface : kSurfaces) {
    SCOPED_TRACE(surface.name);
    ++instance;
    const PP_Resource id = surface.create(instance);
    ASSERT_NE(0, id);
    // Made here but attached inside the thread, so that this thread can compare it with the loop
    // the completion ran on.
    auto draw_loop = std::make_shared<HostMessageLoop>();
    Completion done{&browser_, instance, draw_loop};
    int32_t flushed = 0;
    std::thread drawing([&] {
      HostMessageLoop::AttachToCurrentThread(draw_loop);
      flushed = surface.fill_and_flush(instance, id, done.callback());
      // Run only when a completion is due; after a refused flush nothing would post the quit and
      // the thread would never end.
      if (flushed == PP_OK_COMPLETIONPENDING)
        draw_loop->Run();
      HostMessageLoop::DetachFromCurrentThread();
      // The completion quits only the drawing loop, so the thread ends the main loop itself, after
      // its own loop is done.
      browser_.main_loop()->PostQuit(false);
    });
    // Must run while the drawing thread waits, because the picture is shown from the main loop.
    RunMainLoop();
    // Joined first, so that flushed and done can be read without a race.
    drawing.join();
    EXPECT_EQ(PP_OK_COMPLETIONPENDING, flushed);
    EXPECT_EQ(1, done.presented);
    EXPECT_EQ(draw_loop, done.loop);
    ExpectFrameShown(surface.name, instance);
    browser_.resources().Release(id);
  }
}

TEST_F(SurfaceTest, ImagesAndSurfacesRefuseSizesThatDoNotFit) {
  // Covers zero and negative sides, 16385 as one more than the largest side taken, and a height
  // far beyond it.
  const PP_Size sizes[] = {{0, 10}, {10, 0}, {-4, 10}, {16385, 1}, {1, 1 << 30}};
  auto images = Table<PPB_ImageData_1_0>(PPB_IMAGEDATA_INTERFACE_1_0);
  auto graphics = Table<PPB_Graphics2D_1_0>(PPB_GRAPHICS_2D_INTERFACE_1_0);
  for (const PP_Size &size : sizes) {
    EXPECT_EQ(0, images->Create(1, PP_IMAGEDATAFORMAT_RGBA_PREMUL, &size, PP_TRUE))
        << size.width << "x" << size.height;
    EXPECT_EQ(0, graphics->Create(1, &size, PP_FALSE)) << size.width << "x" << size.height;
  }
  EXPECT_EQ(0, images->Create(1, PP_IMAGEDATAFORMAT_RGBA_PREMUL, nullptr, PP_TRUE));
  EXPECT_EQ(0, images->Create(1, static_cast<PP_ImageDataFormat>(7), &sizes[0], PP_TRUE));
  EXPECT_EQ(PP_ERROR_BADRESOURCE, graphics->Flush(12345, PP_CompletionCallback{}));
}

TEST_F(SurfaceTest, PaintingIsClippedToTheImageAndTheSurface) {
  struct Case {
    const char *name;
    PP_Point top_left;
    PP_Rect source;
    int painted; // pixels of the surface that took the image's colour
  };
  // For the top left case, image columns 2 and 3 and row 3 land on the surface, which makes 2
  // pixels. At the bottom right only pixel (7, 5) is left. A source from -5 to 95 is cut to the
  // image's 4 by 4, while one starting at 10 lies past its edge and paints nothing.
  const Case cases[] = {
      {"whole image", {0, 0}, {{0, 0}, {4, 4}}, 16},
      {"off the top left", {-2, -3}, {{0, 0}, {4, 4}}, 2},
      {"off the bottom right", {kWidth - 1, kHeight - 1}, {{0, 0}, {4, 4}}, 1},
      {"source beyond the image", {0, 0}, {{-5, -5}, {100, 100}}, 16},
      {"source outside the image", {0, 0}, {{10, 10}, {4, 4}}, 0},
      {"far away", {1 << 30, -(1 << 30)}, {{0, 0}, {4, 4}}, 0},
  };
  auto images = Table<PPB_ImageData_1_0>(PPB_IMAGEDATA_INTERFACE_1_0);
  auto graphics = Table<PPB_Graphics2D_1_0>(PPB_GRAPHICS_2D_INTERFACE_1_0);
  const PP_Size image_size{4, 4};
  for (const Case &test : cases) {
    const PP_Resource surface = Make2D(1);
    const PP_Resource image =
        images->Create(1, PP_IMAGEDATAFORMAT_RGBA_PREMUL, &image_size, PP_FALSE);
    graphics->PaintImageData(surface, image, &test.top_left, &test.source);
    // An image of another size never replaces the contents.
    graphics->ReplaceContents(surface, image);
    // Reads the surface's own memory, so no flush is needed and the opaque flag has not touched
    // the bytes.
    auto host = browser_.resources().Get<HostGraphics2D>(surface);
    int painted = 0;
    // Steps over the red byte of each pixel. The image was created uncleared and so holds 0xCD
    // throughout, while the surface starts as zeros, so each 0xCD was painted.
    for (size_t i = 0; i < host->contents.size(); i += 4)
      painted += host->contents[i] == 0xCD;
    EXPECT_EQ(test.painted, painted) << test.name;
    browser_.resources().Release(image);
    browser_.resources().Release(surface);
  }
}

} // namespace
} // namespace pepper_browser
