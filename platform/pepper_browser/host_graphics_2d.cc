/*
 * Implements the plugin's 2D images and drawing surfaces as plain pixel arrays in host memory. A
 * plugin writes into a mapped image, which is then painted or copied into a surface; Flush takes a
 * copy of the surface and gives it to the presenter. Images keep the byte order they were created
 * with, while surfaces hold premultiplied RGBA, so the order is settled when painting and the
 * alpha when flushing. Work on a surface's contents is done under that surface's lock.
 */
#include "platform/pepper_browser/host_graphics_2d.h"

#include <algorithm>
#include <cstring>

#include "platform/pepper_browser/browser.h"

namespace pepper_browser {
namespace {

// Larger images are refused rather than allocated.
constexpr int kMaxSide = 16384;

std::shared_ptr<HostImageData> Image(PP_Resource id) {
  return Browser::Get()->resources().Get<HostImageData>(id);
}
std::shared_ptr<HostGraphics2D> Surface(PP_Resource id) {
  return Browser::Get()->resources().Get<HostGraphics2D>(id);
}
// Accepts sides from 1 to 16384 and refuses a null size. At the limit an image takes 16384 * 16384
// * 4 bytes, which is 1 GiB, and the row length in bytes still fits an int.
bool SizeIsValid(const PP_Size *size) {
  return size && size->width > 0 && size->height > 0 && size->width <= kMaxSide &&
         size->height <= kMaxSide;
}

// Copies a pixel into RGBA order.
void CopyPixel(PP_ImageDataFormat format, const uint8_t *from, uint8_t *to) {
  // For BGRA the bytes 10, 40, 200, 255 come out as 200, 40, 10, 255; RGBA is copied as it is.
  const bool bgra = format == PP_IMAGEDATAFORMAT_BGRA_PREMUL;
  to[0] = from[bgra ? 2 : 0];
  to[1] = from[1];
  to[2] = from[bgra ? 0 : 2];
  to[3] = from[3];
}

// PPB_ImageData
PP_ImageDataFormat GetNativeImageDataFormat() { return PP_IMAGEDATAFORMAT_RGBA_PREMUL; }
PP_Bool IsImageDataFormatSupported(PP_ImageDataFormat format) {
  return format == PP_IMAGEDATAFORMAT_RGBA_PREMUL || format == PP_IMAGEDATAFORMAT_BGRA_PREMUL
             ? PP_TRUE
             : PP_FALSE;
}
PP_Resource ImageCreate(PP_Instance, PP_ImageDataFormat format, const PP_Size *size,
                        PP_Bool init_to_zero) {
  // Checked before anything is allocated; 0 is the id that stands for no resource.
  if (!SizeIsValid(size) || IsImageDataFormatSupported(format) != PP_TRUE)
    return 0;
  auto image = std::make_shared<HostImageData>();
  image->format = format;
  image->width = size->width;
  image->height = size->height;
  // Not cleared when not asked: a recognisable fill shows pixels the plugin never wrote.
  image->pixels.assign(static_cast<size_t>(size->width) * size->height * 4,
                       init_to_zero == PP_TRUE ? 0 : 0xCD);
  return Browser::Get()->resources().Add(image);
}
PP_Bool IsImageData(PP_Resource id) { return Image(id) ? PP_TRUE : PP_FALSE; }
PP_Bool ImageDescribe(PP_Resource id, PP_ImageDataDesc *desc) {
  auto image = Image(id);
  // The description is written only on success, so on PP_FALSE the caller's struct is unchanged.
  if (!image || !desc)
    return PP_FALSE;
  *desc = PP_ImageDataDesc{image->format, {image->width, image->height}, image->width * 4};
  return PP_TRUE;
}
// The pixels stay where they are while the resource lives, mapped or not.
void *ImageMap(PP_Resource id) {
  auto image = Image(id);
  return image ? image->pixels.data() : nullptr;
}
void ImageUnmap(PP_Resource) {}
const PPB_ImageData_1_0 kImageData = {&GetNativeImageDataFormat,
                                      &IsImageDataFormatSupported,
                                      &ImageCreate,
                                      &IsImageData,
                                      &ImageDescribe,
                                      &ImageMap,
                                      &ImageUnmap};

// PPB_Graphics2D
PP_Resource SurfaceCreate(PP_Instance instance, const PP_Size *size, PP_Bool is_always_opaque) {
  if (!SizeIsValid(size))
    return 0;
  auto surface = std::make_shared<HostGraphics2D>();
  surface->instance = instance;
  surface->width = size->width;
  surface->height = size->height;
  // Does not affect painting; it only decides how PictureOf treats alpha.
  surface->opaque = is_always_opaque == PP_TRUE;
  // A new surface is transparent black until something is painted.
  surface->contents.assign(static_cast<size_t>(size->width) * size->height * 4, 0);
  return Browser::Get()->resources().Add(surface);
}
PP_Bool IsGraphics2D(PP_Resource id) { return Surface(id) ? PP_TRUE : PP_FALSE; }
PP_Bool SurfaceDescribe(PP_Resource id, PP_Size *size, PP_Bool *is_always_opaque) {
  auto surface = Surface(id);
  if (!surface || !size || !is_always_opaque)
    return PP_FALSE;
  *size = PP_Size{surface->width, surface->height};
  *is_always_opaque = surface->opaque ? PP_TRUE : PP_FALSE;
  return PP_TRUE;
}

// Copies the image's rectangle (the whole image when null) to the surface with its top left at
// top_left + the rectangle's origin, clipped to both.
void PaintImageData(PP_Resource id, PP_Resource image_id, const PP_Point *top_left,
                    const PP_Rect *src_rect) {
  auto surface = Surface(id);
  auto image = Image(image_id);
  if (!surface || !image || !top_left)
    return;
  PP_Rect source = src_rect ? *src_rect : PP_Rect{{0, 0}, {image->width, image->height}};
  // The source is cut to the image first. On a 4 by 4 image, a source at -5 with width 100 becomes
  // columns 0 to 3. The sums are done in 64 bits, so large plugin values cannot overflow, and a
  // source outside the image or with a negative size leaves an empty range.
  const int64_t x0 = std::max<int64_t>(0, source.point.x);
  const int64_t y0 = std::max<int64_t>(0, source.point.y);
  const int64_t x1 = std::min<int64_t>(image->width, int64_t{source.point.x} + source.size.width);
  const int64_t y1 = std::min<int64_t>(image->height, int64_t{source.point.y} + source.size.height);
  // Held for the whole copy, so a flush on another thread cannot pick up a half-painted rectangle.
  std::lock_guard<std::mutex> hold(surface->lock);
  for (int64_t y = y0; y < y1; ++y) {
    // The source's origin counts too: with top_left at 3, image row 2 lands on surface row 5.
    const int64_t to_y = y + top_left->y;
    if (to_y < 0 || to_y >= surface->height)
      continue;
    for (int64_t x = x0; x < x1; ++x) {
      const int64_t to_x = x + top_left->x;
      if (to_x < 0 || to_x >= surface->width)
        continue;
      // Pixels are replaced, not blended: the image's alpha overwrites the surface's along with
      // the colour.
      CopyPixel(image->format, &image->pixels[(y * image->width + x) * 4],
                &surface->contents[(to_y * surface->width + to_x) * 4]);
    }
  }
}

// Moves the contents inside the clip rectangle (the whole surface when null) by the amount.
void Scroll(PP_Resource id, const PP_Rect *clip_rect, const PP_Point *amount) {
  auto surface = Surface(id);
  if (!surface || !amount)
    return;
  const PP_Rect clip = clip_rect ? *clip_rect : PP_Rect{{0, 0}, {surface->width, surface->height}};
  const int64_t x0 = std::max<int64_t>(0, clip.point.x);
  const int64_t y0 = std::max<int64_t>(0, clip.point.y);
  const int64_t x1 = std::min<int64_t>(surface->width, int64_t{clip.point.x} + clip.size.width);
  const int64_t y1 = std::min<int64_t>(surface->height, int64_t{clip.point.y} + clip.size.height);
  std::lock_guard<std::mutex> hold(surface->lock);
  // Source and target overlap, so pixels are read from a copy; in place, a pixel already moved
  // could be moved again.
  const std::vector<uint8_t> before = surface->contents;
  for (int64_t y = y0; y < y1; ++y) {
    for (int64_t x = x0; x < x1; ++x) {
      // Works back from each target pixel to where it came from. With an amount of 2 and a clip
      // starting at 0, column 5 takes column 3, while columns 0 and 1 have no source inside the
      // clip and keep what they had.
      const int64_t from_x = x - amount->x;
      const int64_t from_y = y - amount->y;
      if (from_x < x0 || from_x >= x1 || from_y < y0 || from_y >= y1)
        continue;
      std::memcpy(&surface->contents[(y * surface->width + x) * 4],
                  &before[(from_y * surface->width + from_x) * 4], 4);
    }
  }
}

void ReplaceContents(PP_Resource id, PP_Resource image_id) {
  auto surface = Surface(id);
  auto image = Image(image_id);
  if (!surface || !image)
    return;
  // The image must match the surface exactly; another size leaves the contents alone and only adds
  // to the instance's refused count.
  if (image->width != surface->width || image->height != surface->height) {
    Browser::Get()->presenter().CountRefused(surface->instance);
    return;
  }
  const PP_Point origin{0, 0};
  // PaintImageData takes the surface's lock itself, so it must not be held here: the mutex is not
  // recursive.
  PaintImageData(id, image_id, &origin, nullptr);
}

// RGBA premultiplied to the straight alpha of a PNG.
Picture PictureOf(HostGraphics2D &surface) {
  Picture picture;
  picture.width = surface.width;
  picture.height = surface.height;
  std::lock_guard<std::mutex> hold(surface.lock);
  // Converted on a copy, so the surface stays premultiplied and can be painted and flushed again.
  picture.rgba = surface.contents;
  for (size_t i = 0; i < picture.rgba.size(); i += 4) {
    uint8_t *pixel = &picture.rgba[i];
    if (surface.opaque) {
      // Only alpha is forced; the colour bytes are used as they stand.
      pixel[3] = 255;
    } else if (pixel[3] != 0 && pixel[3] != 255) {
      // Colour 64 with alpha 128 becomes 64 * 255 / 128 = 127. A colour larger than its alpha is
      // not valid premultiplied data and would pass 255, as 200 with alpha 100 gives 510, hence
      // the limit. Alpha 0 is left out above, which avoids dividing by zero.
      for (int c = 0; c < 3; ++c)
        pixel[c] = static_cast<uint8_t>(std::min(255, pixel[c] * 255 / pixel[3]));
    }
  }
  return picture;
}

int32_t Flush(PP_Resource id, PP_CompletionCallback callback) {
  auto surface = Surface(id);
  if (!surface)
    return PP_ERROR_BADRESOURCE;
  // The picture is copied before the presenter decides, so painting after the flush does not
  // change a picture on its way, and a refused flush still pays for the copy.
  return Browser::Get()->presenter().Present(surface, PictureOf(*surface), callback);
}
PP_Bool SetScale(PP_Resource id, float scale) {
  auto surface = Surface(id);
  // Written as a negation so that NaN is refused along with zero and negative scales.
  if (!surface || !(scale > 0))
    return PP_FALSE;
  surface->scale = scale;
  return PP_TRUE;
}
float GetScale(PP_Resource id) {
  auto surface = Surface(id);
  // An id that is no surface gives 0, which SetScale never stores.
  return surface ? surface->scale.load() : 0.0f;
}

// Entries are matched by position, so their order must follow the struct's declaration.
const PPB_Graphics2D_1_1 kGraphics2D11 = {&SurfaceCreate,  &IsGraphics2D, &SurfaceDescribe,
                                          &PaintImageData, &Scroll,       &ReplaceContents,
                                          &Flush,          &SetScale,     &GetScale};
// Shares its functions with the 1.1 table, without the two for scale, so a surface made through
// one table works with the other.
const PPB_Graphics2D_1_0 kGraphics2D10 = {&SurfaceCreate,  &IsGraphics2D, &SurfaceDescribe,
                                          &PaintImageData, &Scroll,       &ReplaceContents,
                                          &Flush};

} // namespace

// The tables are constants that last as long as the process, so the pointers can be kept.
const PPB_ImageData_1_0 *ImageDataTable() { return &kImageData; }
const PPB_Graphics2D_1_0 *Graphics2DTable10() { return &kGraphics2D10; }
const PPB_Graphics2D_1_1 *Graphics2DTable11() { return &kGraphics2D11; }

} // namespace pepper_browser
