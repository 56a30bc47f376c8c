// One raw picture with its attributes, as capture, the encoder and decoder drivers and the
// renderers pass it: pixels in a 128-byte-aligned buffer that only grows. Copies are deep;
// SwapFrame and moves exchange buffers without copying pixels. Owned by one thread at a time.
#ifndef VIDEO_CODING_VIDEO_FRAME_H_
#define VIDEO_CODING_VIDEO_FRAME_H_

#include <cstdint>

namespace webrtc {

enum VideoType : int32_t {
  kVideoUnknown = 0,
  kVideoI420 = 1,
  kVideoIYUV = 2,
  kVideoRGB24 = 3,
  kVideoARGB = 4,
  kVideoARGB4444 = 5,
  kVideoRGB565 = 6,
  kVideoARGB1555 = 7,
  kVideoYUY2 = 8,
  kVideoYV12 = 9,
  kVideoUYVY = 10,
  kVideoMJPEG = 11,
  kVideoNV21 = 12,
  kVideoNV12 = 13,
  kVideoRGBA = 15,
  kVideoBGRA = 16,
};

enum VideoSourceKind : int32_t {
  kSourceNone = 0,
  kSourceCamera = 2,
  kSourceScreen = 3,
};

// Bytes of a picture of `type`, -1 for a type without a fixed size.
int32_t CalcBufferSize(int32_t type, uint32_t width, uint32_t height);
// Bytes of a tightly packed I420 picture.
uint32_t I420BufferSize(uint32_t width, uint32_t height);

class VideoFrame;
// Clockwise degrees that turn the picture upright: the device's setting (counted the other way
// for screens) plus the source's own rotation, modulo 360.
uint32_t FrameTotalRotation(const VideoFrame &frame);

class VideoFrame {
public:
  VideoFrame() = default;
  explicit VideoFrame(int32_t type);
  ~VideoFrame();
  VideoFrame(const VideoFrame &other);
  VideoFrame &operator=(const VideoFrame &other);
  VideoFrame(VideoFrame &&other) noexcept;
  VideoFrame &operator=(VideoFrame &&other) noexcept;

  // 0, or -1 for size 0 or a failed allocation (which leaves no buffer). Old pixels are not kept.
  int32_t VerifyAndAllocate(uint32_t size);
  int32_t SetLength(uint32_t new_length);
  int32_t CopyBuffer(uint32_t size, const uint8_t *bytes);
  int32_t CopyFrame(const VideoFrame &other);
  bool CopyAttributes(const VideoFrame &other);
  int32_t SwapFrame(VideoFrame &other);
  // True for an ordinary frame; a frame with a native handle gets an I420-sized buffer and false.
  bool AllocateForNativeHandle();
  int32_t MakeGrayscale();

  // Picture operations over libyuv; each refuses a source whose buffer is shorter than its
  // width and height need. The centred crop of width x height into `dest`.
  bool CropCenter(VideoFrame &dest, uint32_t width, uint32_t height) const;
  // Turned clockwise by 0, 90, 180 or 270 degrees; the destination's rotation adds `angle`.
  int32_t Rotate(VideoFrame &dest, uint32_t angle) const;
  // Upright by the total rotation, camera pictures mirrored; a frame with a native handle gets
  // an I420 buffer and -1.
  int32_t RotateToUpright(VideoFrame &dest);
  // Into `dest`'s size. Filter 0 none, 1 bilinear, 2 box; fit 0 stretches, 1 crops the source
  // to the destination's aspect ratio first.
  int32_t ScaleTo(VideoFrame &dest, int32_t filter, int32_t fit) const;

  // Convenience for callers that treat the picture as bytes.
  bool empty() const { return length == 0; }

  uint8_t *buffer_allocation = nullptr;
  uint8_t *buffer = nullptr;
  uint32_t capacity = 0;
  uint32_t length = 0;
  uint32_t timestamp = 0; // 90 kHz
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t time_ms = 0;
  // Clockwise degrees (0, 90, 180, 270) the source reports.
  uint16_t rotation = 0;
  uint16_t device_rotation = 0;
  int32_t video_type = kVideoUnknown; // VideoType
  int32_t source_kind = kSourceNone;  // VideoSourceKind
  // A forced picture for the local side only, never encoded or sent; the camera manager keeps it
  // instead of showing it.
  uint8_t preview_only = 0;
  uint8_t screen_content = 0;
  // Received: the packet that dates it (time_ms) came by re-send.
  uint8_t arrived_resent = 0;
  // Received: the RTP timestamp in ms on a line that runs on across its 32-bit wrap (and wraps
  // at 2^32 ms, as the clocks do); the render timing and the arrival spread work in it.
  uint32_t rtp_time_ms = 0;
  void *native_handle = nullptr;
};

} // namespace webrtc

#endif // VIDEO_CODING_VIDEO_FRAME_H_
