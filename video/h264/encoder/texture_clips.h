// Test-only: I420 clips made in the process, deterministic, of the content kinds that rate
// control finds hard (textures that change every picture, a fast pan over fine detail) and one
// that it finds easy. Any thread.
#ifndef VIDEO_H264_ENCODER_TEXTURE_CLIPS_H_
#define VIDEO_H264_ENCODER_TEXTURE_CLIPS_H_

#include <cstdint>
#include <vector>

enum class TextureKind {
  kAutomaton, // a cellular automaton of 2 x 2 cells, one generation per picture, kept alive
  kNoise,     // fine random texture, new in every picture
  kPan,       // a still of fine detail moving 7 samples right and 3 down per picture
  kEasy,      // smooth gradients with a slowly drifting soft disc
};

const char *TextureKindName(TextureKind kind);

// `frames` I420 pictures of `width` x `height` (both even), one after another. Another
// `variant` draws the random textures anew (the easy clip has none).
std::vector<uint8_t> MakeTextureClip(TextureKind kind, int width, int height, int frames,
                                     uint32_t variant = 0);

#endif // VIDEO_H264_ENCODER_TEXTURE_CLIPS_H_
