// The send-side hub of one media kind: one RTP/RTCP module per remote party, keyed by id; each
// encoded frame is packetised once, numbered with the manager's sequence counter and handed to
// every sending module, which stamps its SSRC and sends through its own transport (video through
// the outgoing queue). Drives the modules' timers every 10 ms and folds their reports into the
// encoder's feedback. Bound to the RTP thread given at construction: operations called elsewhere
// run there as messages; what runs only there checks it.
#ifndef RTP_RTCP_RTP_RTCP_MGR_IMPL_H_
#define RTP_RTCP_RTP_RTCP_MGR_IMPL_H_

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "base/message_handler.h"
#include "base/thread.h"
#include "base/thread_checker.h"
#include "rtp_rtcp/outgoing_queue.h"
#include "rtp_rtcp/rtp_rtcp_impl.h"
#include "rtp_rtcp/rtp_rtcp_mgr.h"
#include "rtp_rtcp/rtp_writer_audio.h"
#include "rtp_rtcp/rtp_writer_video.h"

namespace webrtc {

// One encoded video frame on its way to the RTP thread.
struct SendingData_Video : talk_base::MessageData {
  uint8_t payload_type = 0;
  uint32_t timestamp = 0;
  std::vector<uint8_t> data;
  RTPFragmentationHeader fragmentation;
  EncodedFrameInfo info;
};

// Where a stream's numbering starts: the first packet's sequence number, and what is added to
// every frame's timestamp in its packets. The engine's streams start at random (RFC 3550 5.1: the
// numbers tell nothing of when the source started); tests may fix them.
struct RtpStreamStart {
  uint16_t sequence_number = 0;
  uint32_t timestamp_offset = 0;
  static RtpStreamStart Random();
};

class RtpRtcpMgrImpl : public RtpRtcpMgr,
                       public talk_base::MessageHandler,
                       public OutgoingQueue::Callback {
public:
  enum MessageId : uint32_t {
    kBarrier = 0,
    kShutdown = 1,
    kCreateRtpRtcp = 2,
    kDestroyRtpRtcp = 3,
    kRegisterAudioFeedback = 4,
    kRegisterVideoFeedback = 5,
    kSendOutgoingData = 6,
    kSendOutgoingVideo = 7,
    kSetSendParams = 8,
    kGetFeedbackState = 9,
    kFlushSendQueue = 10,
    kTimerTick = 11,
  };

  static constexpr int32_t kQueueStartKbps = 2000;
  static constexpr int32_t kFirstReleaseLimit = 50;
  static constexpr uint32_t kMinTargetBps = 30000;
  static constexpr uint32_t kPendingPictureMs = 10000;

  // `thread` (not owned) must outlive the manager and run while it lives.
  RtpRtcpMgrImpl(bool audio, talk_base::Thread *thread, RtpStreamStart start = {});
  ~RtpRtcpMgrImpl() override;

  void Shutdown() override;
  RtpRtcp *CreateRtpRtcp(int channel_id, uint32_t start_kbps = kDefaultStartKbps,
                         uint32_t min_kbps = kDefaultMinKbps,
                         uint32_t max_kbps = kDefaultMaxKbps) override;
  void DestroyRtpRtcp(int channel_id) override;
  int32_t RegisterAudioFeedback(RtpAudioFeedback *feedback) override;
  int32_t RegisterVideoFeedback(RtpVideoFeedback *feedback) override;
  int32_t SendOutgoingData(const EncodedAudioFrame &frame, int audio_level) override;
  int32_t SendOutgoingVideo(uint8_t payload_type, uint32_t timestamp, const uint8_t *data,
                            uint32_t length, const RTPFragmentationHeader *fragmentation,
                            const EncodedFrameInfo &info) override;
  void SetSendParams(uint32_t start_kbps, uint16_t min_kbps, uint16_t max_kbps) override;
  bool GetFeedbackState(int *mode) override;
  void FlushSendQueue(bool flag) override;

  void OnMessage(talk_base::Message *message) override;
  bool SendQueuedPacket(uint32_t ssrc, uint16_t sequence_number, uint32_t now_ms,
                        const uint8_t *packet, size_t length) override;

  // From the modules, on the RTP thread.
  void UpdateSendingState(int32_t id, bool sending);
  void OnKeyFrameRequest(int32_t id);
  void OnRetransmitted(int32_t id, int32_t bytes);
  void OnSliceLoss(int32_t id, uint8_t picture_id);
  void OnReferencePictureAck(int32_t id, uint64_t picture_id);
  void OnNetworkUpdate(uint32_t now_ms);

  // The queue's rate in kbit/s (video); 0 without a queue.
  int32_t QueueRateKbps() const { return queue_ ? queue_->RateKbps() : 0; }

private:
  struct PendingPicture {
    uint16_t picture_id;
    uint32_t ack_mask;
    uint32_t added_ms;
  };

  void Tick();
  void SendAudioFrame(const EncodedAudioFrame &frame);
  void SendVideoFrame(const SendingData_Video &frame);
  // The smallest maximum packet size of the modules; each selects `payload_type`.
  size_t PrepareModules(uint8_t payload_type);
  void WriteHeader(RtpPacketRecord &record, uint8_t payload_type, uint32_t timestamp);
  void UpdatePendingPictures(const EncodedFrameInfo &info, uint32_t now_ms);
  void AudioNetworkUpdate(uint32_t now_ms);
  void VideoNetworkUpdate();
  void ShutdownOnThread();

  const bool audio_;
  talk_base::Thread *const thread_;
  talk_base::ThreadChecker owner_;
  std::map<int, std::unique_ptr<RtpRtcpImpl>> modules_;
  RtpAudioFeedback *audio_feedback_ = nullptr;
  RtpVideoFeedback *video_feedback_ = nullptr;
  std::unique_ptr<OutgoingQueue> queue_;
  std::unique_ptr<RtpWriterAudio> audio_writer_;
  std::unique_ptr<RtpWriterVideo> video_writer_;
  uint32_t sequence_number_;
  const uint32_t timestamp_offset_;
  std::list<PendingPicture> pending_pictures_;
  uint32_t module_mask_ = 0;
  bool sending_ = false;
};

} // namespace webrtc

#endif // RTP_RTCP_RTP_RTCP_MGR_IMPL_H_
