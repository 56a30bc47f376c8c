// Runs one video encoder on its owner's encoder thread: keeps only the newest raw frame handed
// in from any thread, (re)creates the codec when the parameters change, scales to the target
// size, picks the reference flags and numbers the encoded pictures for the RTP writer. Encode,
// the feedback calls and SetRoundTripTime may come from any thread; Start, Stop and destruction
// block until the encoder thread has run them.
#ifndef VIDEO_CODING_GENERIC_ENCODER_H_
#define VIDEO_CODING_GENERIC_ENCODER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/critical_section_wrapper.h"
#include "base/message_handler.h"
#include "base/thread.h"
#include "base/thread_checker.h"
#include "media/encoded_frame_info.h"
#include "media/rtp_fragmentation_header.h"
#include "media/video_codec.h"
#include "video/coding/reference_picture_selection.h"
#include "video/coding/video_encoder.h"
#include "video/coding/video_frame.h"

namespace webrtc {

// The owner's parameters, copied whole with every frame.
struct VideoEncodeParams {
  int32_t codec_type = kVideoCodecVP8; // anything else: no codec
  int32_t width = 0;
  int32_t height = 0;
  int32_t max_frame_rate = 0;
  int32_t max_bit_rate = 0; // kbit/s
  int32_t complexity = 0;
  bool codec_option = false;
  int32_t target_bit_rate = 0; // kbit/s
  int32_t frame_rate = 0;
  int32_t speed = 0;
  int32_t fixed_quantiser = 0; // 0 none
  bool key_frame_request = false;
  int32_t target_width = 0; // 0 x 0: the frame's own size
  int32_t target_height = 0;
  bool codec_variant = false;
};

class GenericEncoderObserver {
public:
  // On the encoder thread; `fragmentation` may be null.
  virtual void OnEncodedFrame(const EncodedFrameInfo &info, const EncodedImage &image,
                              const uint8_t *data, size_t length,
                              const RTPFragmentationHeader *fragmentation) = 0;

protected:
  ~GenericEncoderObserver() = default;
};

// Creates the codec of a kind; replaceable so that tests can watch what the driver asks of it.
class VideoEncoderFactory {
public:
  virtual ~VideoEncoderFactory() = default;
  // Null for a kind without a codec.
  virtual std::unique_ptr<VideoEncoder> Create(int32_t codec_type,
                                               VideoEncoderObserver *observer) = 0;
};

// VP8 over libvpx and H.264 over our encoder.
VideoEncoderFactory *BuiltInVideoEncoderFactory();

class VCMGenericEncoder : public talk_base::MessageHandler, public VideoEncoderObserver {
public:
  VCMGenericEncoder(GenericEncoderObserver *observer, talk_base::Thread *encoder_thread,
                    bool single_reference, bool count_codec_restarts, int32_t key_frame_interval,
                    VideoEncoderFactory *factory = BuiltInVideoEncoderFactory());
  ~VCMGenericEncoder() override;

  void Start();
  void Stop();
  // Keeps `frame`'s picture (the caller gets the previously pending buffer back) and encodes
  // the newest one on the encoder thread.
  void Encode(const VideoEncodeParams &params, VideoFrame *frame);
  void OnReferencePictureAck(int32_t picture_id);
  void OnPictureLoss(int32_t picture_id);
  void SetRoundTripTime(int32_t rtt_ms);

  void OnMessage(talk_base::Message *message) override;
  void OnEncoded(const EncodedImage &image, const uint8_t *data, size_t length,
                 const RTPFragmentationHeader *fragmentation) override;

  enum MessageId : uint32_t {
    kMsgTearDown = 1,
    kMsgProcessFrame = 2,
    kMsgEncodedFrame = 3,
    kMsgStart = 4,
    kMsgStop = 5,
  };

private:
  struct CodecSettings {
    int32_t codec_type = -1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t max_frame_rate = 0;
    int32_t max_bit_rate = 0;
    int32_t complexity = 0;
    bool codec_option = false;
    bool codec_variant = false;
    bool operator==(const CodecSettings &other) const;
  };
  struct CompressedFrame;

  bool OnEncoderThread() const;
  void ProcessPendingFrame();
  bool EnsureCodec(const VideoEncodeParams &params);
  const VideoFrame *ScaledForTarget(const VideoEncodeParams &params, const VideoFrame &frame);
  void HandleEncodedFrame(const CompressedFrame &frame);
  void TearDown();

  GenericEncoderObserver *const observer_;
  talk_base::Thread *const encoder_thread_;
  talk_base::ThreadChecker encoder_checker_;
  VideoEncoderFactory *const factory_;
  std::unique_ptr<CriticalSectionWrapper> lock_;
  const bool single_reference_;
  const bool count_codec_restarts_;
  const int32_t key_frame_interval_;
  VideoEncodeParams pending_params_;
  VideoFrame pending_frame_;
  // Encoder thread only; its buffer is handed back through `pending_frame_` for reuse.
  VideoFrame encoding_frame_;
  int32_t key_frame_countdown_ = 0;
  bool codec_ready_ = false;
  CodecSettings settings_in_use_;
  std::unique_ptr<VideoEncoder> codec_;
  ReferencePictureSelection reference_selection_;
  uint16_t picture_id_ = 0;
  uint16_t key_frame_index_ = 0xffff;
  bool previous_layer_flag_ = true;
  int32_t codec_instance_ = 0;
  bool key_frame_requested_ = false;
  VideoFrame scaled_frame_;
  bool picture_loss_pending_ = false;
  int32_t rtt_ms_ = 30;
  int32_t pending_ack_picture_id_ = -1;
  uint32_t pending_ack_timestamp_ = 0;
  bool active_ = false;
  bool torn_down_ = false;
};

} // namespace webrtc

#endif // VIDEO_CODING_GENERIC_ENCODER_H_
