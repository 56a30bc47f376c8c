// Test-only source pictures with the detail and motion of camera material, for the codec
// benchmarks: a fine-grained texture of many scales seen through a moving camera (a fast pan
// with shake, or a zoom that also turns), textured objects crossing it, and sensor grain. The
// motion is sub-sample everywhere, so a coder meets every fraction and partition size. Test
// thread only.
#ifndef VIDEO_H264_DECODER_DETAIL_VIDEO_H_
#define VIDEO_H264_DECODER_DETAIL_VIDEO_H_

#include <cstdint>
#include <vector>

enum class CameraMotion {
  kPan,  // about 7 samples per picture sideways and 2 down, with a shake
  kZoom, // in and out by a quarter around the centre, turning slowly
};

class DetailVideo {
public:
  DetailVideo(int width, int height, CameraMotion motion);

  // Picture `index` as a tightly packed I420 frame.
  std::vector<uint8_t> Frame(int index) const;

private:
  // Periodic textures: luma, Cb and Cr, each kTextureSize square.
  uint8_t Texture(int plane, int x, int y) const;
  // Bilinear sample at a position in 1/256 samples.
  int Sample(int plane, int32_t x, int32_t y) const;

  int width_;
  int height_;
  CameraMotion motion_;
  std::vector<uint8_t> textures_[3];
};

#endif // VIDEO_H264_DECODER_DETAIL_VIDEO_H_
