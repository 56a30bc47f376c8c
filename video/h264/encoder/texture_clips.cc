/*
 * Synthesises I420 test clips of four kinds in memory. MakeTextureClip allocates one zeroed buffer
 * for the whole clip and hands it to the generator for the chosen kind, which writes its planes
 * through the pointers PictureAt gives it. The three textured generators each seed their own
 * Random from a fixed constant and the variant, so no state passes between calls and equal
 * arguments give equal bytes. The order of the random draws is part of the result: an extra or
 * moved Below call changes what follows it.
 */
#include "video/h264/encoder/texture_clips.h"

#include <algorithm>
#include <cstddef>

namespace {

// A small linear congruential generator: the clips must be the same on every machine.
class Random {
public:
  // Variant 0 keeps the seed; others move it far.
  Random(uint32_t seed, uint32_t variant) : state_(seed ^ (variant * 0x9E3779B9u)) {}
  // 0 .. range - 1.
  int Below(int range) {
    // Unsigned arithmetic wraps modulo 2^32, which is the generator's modulus, so overflow here is
    // intended and well defined.
    state_ = state_ * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the lowest 8 are dropped.
    // That leaves 24 bits, and range must be above 0 because it is the divisor.
    return static_cast<int>((state_ >> 8) % static_cast<uint32_t>(range));
  }

private:
  uint32_t state_;
};

uint8_t Clamp255(int v) { return static_cast<uint8_t>(std::min(255, std::max(0, v))); }

// Detail and motion grow with the picture, as a camera's would: CIF is scale 1.
int DetailScale(int width) { return std::max(1, (width + 176) / 352); }

struct Picture {
  uint8_t *y, *u, *v;
  int width, height;
};

// The pointers refer into clip's storage, so clip must not be resized while a Picture is in use.
// At 352 x 288 a picture takes 152064 bytes, with u at offset 101376 and v at 126720.
Picture PictureAt(std::vector<uint8_t> &clip, int width, int height, int index) {
  const size_t luma = static_cast<size_t>(width) * height;
  uint8_t *y = clip.data() + luma * 3 / 2 * static_cast<size_t>(index);
  return {y, y + luma, y + luma + luma / 4, width, height};
}

// Life (born with 3 neighbours, survives with 2 or 3) on a torus of 8 x 8 sample cells over a
// fixed fine grain, with a sprinkle of new cells each generation so that it never settles.
void MakeAutomaton(std::vector<uint8_t> &clip, int width, int height, int frames,
                   uint32_t variant) {
  // The scale rounds width / 352 to the nearest whole number, at least 1: width 1280 gives 4 and
  // so cells of 32 samples. A cell side is a multiple of 8, so its half is exact for the chroma
  // planes.
  const int kCell = 8 * DetailScale(width);
  const int cw = width / kCell, ch = height / kCell;
  std::vector<uint8_t> cells(static_cast<size_t>(cw) * ch), next(cells.size());
  Random random(0x1234567, variant);
  for (uint8_t &c : cells)
    c = random.Below(2) != 0;
  // Drawn once, before the picture loop, so the grain of -8 to 8 stays still while the cells
  // change beneath it.
  std::vector<int> grain(static_cast<size_t>(width) * height);
  for (int &g : grain)
    g = random.Below(17) - 8;
  for (int f = 0; f < frames; ++f) {
    const Picture p = PictureAt(clip, width, height, f);
    for (int cy = 0; cy < ch; ++cy) {
      for (int cx = 0; cx < cw; ++cx) {
        const bool alive = cells[static_cast<size_t>(cy) * cw + cx] != 0;
        const int luma = alive ? 170 : 80;
        for (int dy = 0; dy < kCell; ++dy) {
          for (int dx = 0; dx < kCell; ++dx) {
            const int at = (kCell * cy + dy) * width + kCell * cx + dx;
            p.y[at] = Clamp255(luma + grain[static_cast<size_t>(at)]);
          }
        }
        for (int dy = 0; dy < kCell / 2; ++dy) {
          for (int dx = 0; dx < kCell / 2; ++dx) {
            const int at = (kCell / 2 * cy + dy) * (width / 2) + kCell / 2 * cx + dx;
            p.u[at] = alive ? 110 : 140;
            p.v[at] = alive ? 150 : 122;
          }
        }
      }
    }
    for (int cy = 0; cy < ch; ++cy) {
      for (int cx = 0; cx < cw; ++cx) {
        // Cells hold 0 or 1, so adding them counts the live ones. Adding ch or cw before the
        // remainder keeps the index from going negative at the top and left edges.
        int neighbours = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0)
              neighbours +=
                  cells[static_cast<size_t>((cy + dy + ch) % ch) * cw + (cx + dx + cw) % cw];
        const bool alive = cells[static_cast<size_t>(cy) * cw + cx] != 0;
        // The draw happens only for a cell that the rules would leave dead, because || stops
        // early; about 1 in 200 of those comes alive. Results go to next so that every neighbour
        // count still sees the old generation.
        next[static_cast<size_t>(cy) * cw + cx] =
            neighbours == 3 || (alive && neighbours == 2) || random.Below(200) == 0;
      }
    }
    cells.swap(next);
  }
}

// Soft blobs that stay, under fine noise that is new in every picture (a dim camera's grain).
void MakeNoise(std::vector<uint8_t> &clip, int width, int height, int frames, uint32_t variant) {
  Random random(0xBEEF, variant);
  const int block = 16 * DetailScale(width);
  // Two more than the whole blocks, since the interpolation also reads the levels at gx + 1 and gy
  // + 1, even from a partial last block.
  const int bw = width / block + 2, bh = height / block + 2;
  std::vector<int> levels(static_cast<size_t>(bw) * bh);
  for (int &l : levels)
    l = 50 + random.Below(156);
  for (int f = 0; f < frames; ++f) {
    const Picture p = PictureAt(clip, width, height, f);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Bilinear between the block levels.
        const int gx = x / block, gy = y / block, fx = x % block, fy = y % block;
        const int top = levels[static_cast<size_t>(gy) * bw + gx] * (block - fx) +
                        levels[static_cast<size_t>(gy) * bw + gx + 1] * fx;
        const int bottom = levels[static_cast<size_t>(gy + 1) * bw + gx] * (block - fx) +
                           levels[static_cast<size_t>(gy + 1) * bw + gx + 1] * fx;
        // The four weights add up to block * block. With block 16, fx 4 and levels 100 and 180 in
        // both rows, top and bottom are 1920 and base is 120.
        const int base = (top * (block - fy) + bottom * fy) / (block * block);
        p.y[y * width + x] = Clamp255(base + random.Below(25) - 12);
      }
    }
    for (int i = 0; i < width / 2 * (height / 2); ++i) {
      p.u[i] = Clamp255(128 + random.Below(13) - 6);
      p.v[i] = Clamp255(128 + random.Below(13) - 6);
    }
  }
}

// A tile of fine detail (noise under a three-tap blur, with sharp stripes) that wraps around,
// sampled 7 samples further right and 3 further down in each picture.
void MakePan(std::vector<uint8_t> &clip, int width, int height, int frames, uint32_t variant) {
  Random random(0xCAFE, variant);
  const int scale = DetailScale(width);
  std::vector<int> noise(static_cast<size_t>(width) * height);
  // Each scale x scale square repeats the value drawn at its top left corner. Raster order
  // matters, as that corner must be filled before the rest of the square copies it.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      noise[static_cast<size_t>(y) * width + x] =
          (x % scale == 0 && y % scale == 0)
              ? random.Below(256)
              : noise[static_cast<size_t>(y - y % scale) * width + x - x % scale];
  std::vector<uint8_t> tile(noise.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int left = noise[static_cast<size_t>(y) * width + (x + width - 1) % width];
      const int right = noise[static_cast<size_t>(y) * width + (x + 1) % width];
      const int centre = noise[static_cast<size_t>(y) * width + x];
      // One diagonal band in four is brightened. At scale 1 the bands are 3 samples wide and step
      // 3 to the left every 5 rows.
      const int stripe = ((x / (3 * scale) + y / (5 * scale)) % 4 == 0) ? 40 : 0;
      // The blurred noise shrinks to 0 to 42, so the tile spans 75 to 117, or 115 to 157 on a
      // stripe.
      tile[static_cast<size_t>(y) * width + x] =
          Clamp255((left + 2 * centre + right) / 4 / 6 + 75 + stripe);
    }
  }
  for (int f = 0; f < frames; ++f) {
    const Picture p = PictureAt(clip, width, height, f);
    // Motion doubles only from scale 4 on: width 1280 moves 14 right and 6 down per picture.
    const int speed = std::max(1, scale / 2);
    const int ox = 7 * speed * f, oy = 3 * speed * f;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        p.y[y * width + x] =
            tile[static_cast<size_t>((y + oy) % height) * width + (x + ox) % width];
    for (int y = 0; y < height / 2; ++y) {
      for (int x = 0; x < width / 2; ++x) {
        // Chroma reads the tile at the matching luma position, so it follows the pan even when the
        // offset is odd.
        const int sx = (2 * x + ox) % width, sy = (2 * y + oy) % height;
        const int t = tile[static_cast<size_t>(sy) * width + sx];
        p.u[y * (width / 2) + x] = Clamp255(128 + (t - 128) / 3);
        p.v[y * (width / 2) + x] = Clamp255(128 - (t - 128) / 4);
      }
    }
  }
}

// Gradients and a soft bright disc drifting one sample per picture.
void MakeEasy(std::vector<uint8_t> &clip, int width, int height, int frames) {
  for (int f = 0; f < frames; ++f) {
    const Picture p = PictureAt(clip, width, height, f);
    // The minimum of 4 also keeps r * r from being a zero divisor in small pictures.
    const int cx = width / 3 + f, cy = height / 2, r = std::max(4, height / 4);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        // Falls off with the squared distance: for r 72, halfway out d2 is 1296 and the disc adds
        // 60 of its 80.
        const int disc = d2 < r * r ? 80 * (r * r - d2) / (r * r) : 0;
        p.y[y * width + x] = Clamp255(50 + 100 * x / width + 50 * y / height + disc);
      }
    }
    for (int y = 0; y < height / 2; ++y) {
      for (int x = 0; x < width / 2; ++x) {
        p.u[y * (width / 2) + x] = Clamp255(100 + 56 * x / (width / 2));
        p.v[y * (width / 2) + x] = Clamp255(150 - 40 * y / (height / 2));
      }
    }
  }
}

} // namespace

const char *TextureKindName(TextureKind kind) {
  switch (kind) {
  case TextureKind::kAutomaton:
    return "automaton";
  case TextureKind::kNoise:
    return "noise";
  case TextureKind::kPan:
    return "pan";
  case TextureKind::kEasy:
    return "easy";
  }
  // Reached only by a value that is none of the enumerators.
  return "?";
}

std::vector<uint8_t> MakeTextureClip(TextureKind kind, int width, int height, int frames,
                                     uint32_t variant) {
  // The size uses the same 3 / 2 luma rule as PictureAt, which is exact for even dimensions. With
  // frames 0 the clip is empty and the picture loops do not run.
  std::vector<uint8_t> clip(static_cast<size_t>(width) * height * 3 / 2 * frames);
  switch (kind) {
  case TextureKind::kAutomaton:
    MakeAutomaton(clip, width, height, frames, variant);
    break;
  case TextureKind::kNoise:
    MakeNoise(clip, width, height, frames, variant);
    break;
  case TextureKind::kPan:
    MakePan(clip, width, height, frames, variant);
    break;
  case TextureKind::kEasy:
    MakeEasy(clip, width, height, frames);
    break;
  }
  return clip;
}
