// The interface between the decoder driver and a video codec. Used on the driver's "v.dec"
// thread only.
#ifndef VIDEO_CODING_VIDEO_DECODER_H_
#define VIDEO_CODING_VIDEO_DECODER_H_

#include "video/coding/encoded_frame.h"
#include "video/coding/video_frame.h"

namespace webrtc {

class VideoDecoder {
public:
  virtual ~VideoDecoder() = default;
  // True when ready to decode.
  virtual bool InitDecode() = 0;
  // False when the frame could not be decoded. `picture` gets the decoder's own frame (valid
  // until the next call) when a picture came out, else null; `damaged` says that the codec saw
  // the stream broken (the picture, if any, may show it).
  virtual bool Decode(const VCMEncodedFrame &frame, VideoFrame **picture, bool *damaged) = 0;
};

} // namespace webrtc

#endif // VIDEO_CODING_VIDEO_DECODER_H_
