// H.264 decoding over our software decoder: a received frame is a run of RTP payloads, each
// behind a 2-byte big-endian length, which the RTP unit reader turns into NAL units. A changed
// sequence parameter set restarts the decoder. Used on the decoder thread only.
#ifndef VIDEO_CODING_H264_DECODER_H_
#define VIDEO_CODING_H264_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/thread_checker.h"
#include "video/coding/video_decoder.h"
#include "video/h264/decoder/sw_h264_decoder.h"
#include "video/h264/nal/h264_rtp_depacketizer.h"

namespace webrtc {

class H264Decoder : public VideoDecoder {
public:
  H264Decoder();
  ~H264Decoder() override;
  H264Decoder(const H264Decoder &) = delete;
  H264Decoder &operator=(const H264Decoder &) = delete;

  bool InitDecode() override;
  bool Decode(const VCMEncodedFrame &frame, VideoFrame **picture, bool *damaged) override;

  // Times the decoder instance was created (a new sequence parameter set restarts it).
  int32_t instances_created() const { return instances_created_; }

private:
  static constexpr size_t kMaxSavedSpsBytes = 100;

  bool CreateInstance();
  void ReleaseInstance();
  // False when a picture could not be copied out.
  bool DecodeNal(uint8_t *nal, uint32_t size, uint32_t timestamp, bool *produced, bool *damaged);
  bool TakePictures(uint32_t timestamp, bool *produced);

  bool initialised_ = false;
  VideoFrame output_{kVideoI420};
  SwH264DecoderInstance *instance_ = nullptr;
  std::vector<uint8_t> unit_buffer_;
  H264RtpDepacketizer depacketizer_;
  size_t saved_sps_length_ = 0;
  uint8_t saved_sps_[kMaxSavedSpsBytes] = {};
  int32_t instances_created_ = 0;
  talk_base::ThreadChecker owner_{"H264Decoder"};
};

} // namespace webrtc

#endif // VIDEO_CODING_H264_DECODER_H_
