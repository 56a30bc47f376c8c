/*
 * Builds synthetic I420 pictures. The constructor computes three periodic textures once, which is
 * the costly part; Frame then maps each output sample through the camera, or through the object
 * covering it, to a texture position and reads that with bilinear interpolation. Noise and grain
 * come from hashes of seeds, coordinates and the picture index, so an index gives the same picture
 * each time, in whatever order frames are requested.
 */
#include "video/h264/decoder/detail_video.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTextureBits = 10;
constexpr int kTextureSize = 1 << kTextureBits;
constexpr int kTextureMask = kTextureSize - 1;
constexpr double kPi = 3.14159265358979323846;

uint32_t Hash(uint32_t value) {
  value ^= value >> 16;
  value *= 0x7feb352du;
  value ^= value >> 15;
  value *= 0x846ca68bu;
  value ^= value >> 16;
  return value;
}

// Smooth value noise of one period, periodic over the texture, in -1..1.
double ValueNoise(int x, int y, int period, uint32_t seed) {
  // The lattice wraps at cells: period 128 gives 8 cells, and the corner to the right of cell 7 is
  // cell 0 again, so the texture tiles without a seam. This needs a period that divides
  // kTextureSize.
  const int cells = kTextureSize / period;
  const int cx = x / period, cy = y / period;
  const double fx = static_cast<double>(x % period) / period;
  const double fy = static_cast<double>(y % period) / period;
  auto lattice = [&](int i, int j) {
    const uint32_t key = static_cast<uint32_t>((j % cells) * cells + (i % cells));
    return static_cast<double>(Hash(key * 2654435761u + seed) & 0xFFFF) / 32767.5 - 1.0;
  };
  // These weights have zero slope at both ends of a cell, so neighbouring cells join without a
  // crease: fx = 0.25 gives 0.0625 * 2.5 = 0.15625.
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double top = lattice(cx, cy) + (lattice(cx + 1, cy) - lattice(cx, cy)) * sx;
  const double bottom = lattice(cx, cy + 1) + (lattice(cx + 1, cy + 1) - lattice(cx, cy + 1)) * sx;
  return top + (bottom - top) * sy;
}

// Detail at every scale from 128 samples down to 2, stronger at the coarse scales as in natural
// pictures, with the sharp edges of regions where the coarse noise crosses a threshold.
std::vector<uint8_t> MakeTexture(uint32_t seed, int finest, double contrast) {
  std::vector<uint8_t> texture(kTextureSize * kTextureSize);
  for (int y = 0; y < kTextureSize; ++y)
    for (int x = 0; x < kTextureSize; ++x) {
      double value = 0;
      for (int period = 128; period >= finest; period /= 2)
        value +=
            ValueNoise(x, y, period, seed + static_cast<uint32_t>(period)) * std::pow(period, 0.35);
      const double regions = ValueNoise(x, y, 64, seed ^ 0x5bd1e995u);
      // At contrast 6 a region ends up 30 brighter or 24 darker than its surroundings, before the
      // clamp.
      value += regions > 0.25 ? 5 : regions < -0.35 ? -4 : 0;
      const int sample = static_cast<int>(std::lround(128 + value * contrast));
      texture[y * kTextureSize + x] = static_cast<uint8_t>(std::clamp(sample, 16, 235));
    }
  return texture;
}

// Where a picture sample lands in the texture: u = a x + b y + c, v = d x + e y + f, in luma
// samples.
struct Camera {
  double a, b, c, d, e, f;
};

Camera CameraAt(CameraMotion motion, int width, int height, int index) {
  const double t = index;
  if (motion == CameraMotion::kPan)
    return {1, 0, 7.3 * t + 3 * std::sin(t * 0.9), 0, 1, 2.1 * t + 2 * std::cos(t * 1.3)};
  // Texture samples per picture sample, from 0.75 to 1.25 over a cycle of 100 pictures; 1.25 at
  // index 25 shows more of the texture. The constant terms below make the picture centre land on
  // (cx + 1.1 t, cy + 0.6 t) whatever the scale and angle.
  const double scale = 1 + 0.25 * std::sin(t * 2 * kPi / 100);
  const double angle = 0.004 * t;
  const double cs = scale * std::cos(angle), sn = scale * std::sin(angle);
  const double cx = width / 2.0, cy = height / 2.0;
  return {cs, -sn, cx - cs * cx + sn * cy + 1.1 * t, sn, cs, cy - sn * cx - cs * cy + 0.6 * t};
}

struct MovingObject {
  double x0, y0, vx, vy; // top-left at picture 0 and speed, in samples of a 1280-wide picture
  int width, height;
  int brightness;
};

const MovingObject kObjects[] = {
    {100, 80, 4.6, -1.3, 200, 150, 30},
    {700, 400, -3.2, 2.7, 160, 220, -25},
    {300, 500, 6.1, 0.4, 260, 120, 15},
};

// fmod keeps the sign of its input: -100 with size 1280 stays -100 and has to be lifted to 1180.
double Wrap(double value, int size) {
  const double wrapped = std::fmod(value, size);
  return wrapped < 0 ? wrapped + size : wrapped;
}

} // namespace

DetailVideo::DetailVideo(int width, int height, CameraMotion motion)
    : width_(width), height_(height), motion_(motion) {
  textures_[0] = MakeTexture(1, 2, 6.0);
  textures_[1] = MakeTexture(2, 4, 2.5);
  textures_[2] = MakeTexture(3, 4, 2.5);
}

uint8_t DetailVideo::Texture(int plane, int x, int y) const {
  return textures_[plane][(y & kTextureMask) * kTextureSize + (x & kTextureMask)];
}

// Position -1 splits into sample -1 and fraction 255, so negative positions interpolate like the
// others, and the mask in Texture wraps them to the far edge. The four weights add up to 65536,
// and 1 << 15 rounds to nearest.
int DetailVideo::Sample(int plane, int32_t x, int32_t y) const {
  const int ix = x >> 8, iy = y >> 8, fx = x & 255, fy = y & 255;
  const int top = Texture(plane, ix, iy) * (256 - fx) + Texture(plane, ix + 1, iy) * fx;
  const int bottom = Texture(plane, ix, iy + 1) * (256 - fx) + Texture(plane, ix + 1, iy + 1) * fx;
  return (top * (256 - fy) + bottom * fy + (1 << 15)) >> 16;
}

std::vector<uint8_t> DetailVideo::Frame(int index) const {
  std::vector<uint8_t> frame(static_cast<size_t>(width_) * height_ * 3 / 2);
  const Camera camera = CameraAt(motion_, width_, height_, index);
  const double objectScale = width_ / 1280.0;
  struct Box {
    double left, top, width, height;
  } boxes[3];
  for (int i = 0; i < 3; ++i) {
    const MovingObject &object = kObjects[i];
    boxes[i] = {Wrap((object.x0 + object.vx * index) * objectScale, width_),
                Wrap((object.y0 + object.vy * index) * objectScale, height_),
                object.width * objectScale, object.height * objectScale};
  }
  uint8_t *out = frame.data();
  for (int plane = 0; plane < 3; ++plane) {
    const int shift = plane ? 1 : 0;
    const int w = width_ >> shift, h = height_ >> shift;
    const int grain = plane ? 2 : 4;
    for (int y = 0; y < h; ++y) {
      // The luma position of the sample, then the texture position in this plane's units.
      const double ly = plane ? 2 * y + 0.5 : y;
      for (int x = 0; x < w; ++x) {
        // A chroma sample sits at the centre of its 2x2 luma block, hence the 0.5.
        const double lx = plane ? 2 * x + 0.5 : x;
        double u = camera.a * lx + camera.b * ly + camera.c;
        double v = camera.d * lx + camera.e * ly + camera.f;
        int offset = 0;
        for (int i = 0; i < 3; ++i) {
          const double dx = lx - boxes[i].left, dy = ly - boxes[i].top;
          if (dx >= 0 && dy >= 0 && dx < boxes[i].width && dy < boxes[i].height) {
            // The position is taken relative to the box, so the texture travels with the object.
            // Later objects overwrite earlier ones and appear in front.
            u = dx + 400 + kObjects[i].x0;
            v = dy + 600 + kObjects[i].y0;
            offset = plane ? kObjects[i].brightness / 3 : kObjects[i].brightness;
          }
        }
        // The shift turns luma units into chroma units: u = 10.5 gives 2688 for luma and 1344 for
        // chroma, which is sample 5 plus 64/256.
        const int32_t tx = static_cast<int32_t>(std::lround(u * 256)) >> shift;
        const int32_t ty = static_cast<int32_t>(std::lround(v * 256)) >> shift;
        const uint32_t noise = Hash(static_cast<uint32_t>(index * 7919 + plane) * 0x9E3779B9u ^
                                    static_cast<uint32_t>(y * 65536 + x));
        // The grain spans -4 to 4 in luma and -2 to 2 in chroma.
        const int value =
            Sample(plane, tx, ty) + offset + static_cast<int>(noise % (2 * grain + 1)) - grain;
        *out++ = static_cast<uint8_t>(std::clamp(value, 0, 255));
      }
    }
  }
  return frame;
}
