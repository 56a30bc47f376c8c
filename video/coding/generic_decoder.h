// Decodes the complete frames of one received stream on its own "v.dec" thread (or a thread its
// owner gives), with the VP8 or H.264 codec the payload type selects, and keeps the backlog of
// waiting frames short. QueueFrames runs on the packet thread; decoding and the observer's calls
// run on the decoder thread.
#ifndef VIDEO_CODING_GENERIC_DECODER_H_
#define VIDEO_CODING_GENERIC_DECODER_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "base/critical_section_wrapper.h"
#include "base/message_handler.h"
#include "base/thread.h"
#include "base/thread_checker.h"
#include "media/receive_statistics.h"
#include "video/coding/frame_buffer.h"
#include "video/coding/video_decoder.h"

namespace webrtc {

constexpr uint8_t kPayloadTypeVP8 = 120;
constexpr uint8_t kPayloadTypeH264 = 122;

class VCMGenericDecoderObserver {
public:
  virtual ~VCMGenericDecoderObserver() = default;
  // Decoder thread. `picture` is null when nothing came out; the frame is the jitter buffer's.
  virtual void OnFrameDecoded(VCMFrameBuffer *frame, VideoFrame *picture, bool key_wanted) = 0;
  virtual void SetDecoderReady(bool ready) = 0;
};

// Creates the codec of a payload type; replaceable for tests.
class VideoDecoderFactory {
public:
  virtual ~VideoDecoderFactory() = default;
  // Null for a payload type without a codec.
  virtual std::unique_ptr<VideoDecoder> Create(uint8_t payload_type) = 0;
};

// VP8 over libvpx (120) and H.264 over our decoder (122).
VideoDecoderFactory *BuiltInVideoDecoderFactory();

class VCMGenericDecoder : public talk_base::MessageHandler {
public:
  // Without a thread it creates and starts its own "v.dec".
  VCMGenericDecoder(VCMGenericDecoderObserver *observer, talk_base::Thread *thread,
                    VideoDecoderFactory *factory = BuiltInVideoDecoderFactory());
  ~VCMGenericDecoder() override;

  // Packet thread. Frames the backlog rule drops are appended to `released`; false when it
  // dropped everything (the driver then waits for a key frame).
  bool QueueFrames(const std::vector<VCMFrameBuffer *> &frames,
                   std::vector<VCMFrameBuffer *> *released, bool *key_wanted);
  void TakePendingFrames(std::vector<VCMFrameBuffer *> *frames);
  void GetStatistics(VideoDecoderStatistics *statistics) const;
  bool waiting_for_key_frame() const { return waiting_for_key_frame_; }

  void OnMessage(talk_base::Message *message) override;

  enum MessageId : uint32_t {
    kMsgTearDown = 1,
    kMsgTakePending = 2,
    kMsgDecodeNext = 3,
  };

private:
  bool OnDecoderThread() const;
  bool ApplyBacklogRule(std::vector<VCMFrameBuffer *> *released, bool *key_wanted);
  void DecodeNext();
  VideoFrame *DecodeOne(VCMFrameBuffer *frame, bool *key_wanted);
  void TearDown();

  VCMGenericDecoderObserver *const observer_;
  VideoDecoderFactory *const factory_;
  std::unique_ptr<talk_base::Thread> own_thread_;
  talk_base::Thread *thread_;
  talk_base::ThreadChecker decoder_checker_;
  std::unique_ptr<VideoDecoder> codec_;
  bool waiting_for_key_frame_ = true;
  int32_t last_picture_id_ = -1;
  uint8_t payload_type_ = 0;
  VideoDecoderStatistics statistics_;
  std::unique_ptr<CriticalSectionWrapper> lock_;
  std::deque<VCMFrameBuffer *> pending_;
  int32_t backlog_ = 0;
  int32_t last_taken_layer_index_ = -1;
  bool torn_down_ = false;
};

} // namespace webrtc

#endif // VIDEO_CODING_GENERIC_DECODER_H_
