// The interface between the encoder driver and a video codec, with the reference flags both
// share. A codec is used on its driver's encoder thread only and reports its output there.
#ifndef VIDEO_CODING_VIDEO_ENCODER_H_
#define VIDEO_CODING_VIDEO_ENCODER_H_

#include <cstddef>
#include <cstdint>

#include "media/rtp_fragmentation_header.h"
#include "media/video_codec.h"
#include "video/coding/encoded_frame.h"
#include "video/coding/video_frame.h"

namespace webrtc {

// Which references a frame may use and update.
enum ReferenceFlag : int32_t {
  kFlagKeyFrame = 0x1,
  kFlagRefreshGolden = 0x2,
  kFlagRefreshAlternate = 0x4,
  kFlagNoPredictFromLast = 0x8,
  kFlagNoPredictFromGolden = 0x10,
  kFlagNoPredictFromAlternate = 0x20,
  kFlagNoUpdateLast = 0x40,
  kFlagNoUpdateGolden = 0x80,
  kFlagNoUpdateAlternate = 0x100,
};

class VideoEncoderObserver {
public:
  // `fragmentation` may be null (one fragment); the bytes are valid during the call only.
  virtual void OnEncoded(const EncodedImage &image, const uint8_t *data, size_t length,
                         const RTPFragmentationHeader *fragmentation) = 0;

protected:
  ~VideoEncoderObserver() = default;
};

class VideoEncoder {
public:
  virtual ~VideoEncoder() = default;
  virtual bool InitEncode(const VideoCodec &settings, int32_t instance) = 0;
  // 0 when a frame was produced; 1 when nothing was (not initialised, a refused frame, a codec
  // failure). The frame must be I420 at the configured size.
  virtual int32_t Encode(int32_t flags, const VideoFrame &frame) = 0;
  virtual bool SetRates(uint32_t kbps, uint32_t frame_rate, int32_t fixed_quantiser) = 0;
  virtual void SetSpeed(int32_t /*speed*/) {}
};

// True when `frame` holds a whole tightly packed I420 picture of width x height.
bool IsEncodableI420(const VideoFrame &frame, uint32_t width, uint32_t height);

} // namespace webrtc

#endif // VIDEO_CODING_VIDEO_ENCODER_H_
