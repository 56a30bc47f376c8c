// The send-side hub of one media kind: one RTP/RTCP module per remote party, keyed by id; each
// encoded frame is packetised once, numbered with the manager's sequence counter and handed to
// every sending module, which stamps its SSRC and sends through its own transport. Drives the
// modules' timers every 10 ms and folds their reports into the encoder's feedback. Bound to the
// RTP thread given at construction: operations called elsewhere run there as synchronous
// messages.
#ifndef RTP_RTCP_RTP_RTCP_MGR_IMPL_H_
#define RTP_RTCP_RTP_RTCP_MGR_IMPL_H_

#include <cstdint>
#include <map>
#include <memory>

#include "base/message_handler.h"
#include "base/thread.h"
#include "rtp_rtcp/rtp_rtcp_impl.h"
#include "rtp_rtcp/rtp_rtcp_mgr.h"
#include "rtp_rtcp/rtp_writer_audio.h"

namespace webrtc {

class RtpRtcpMgrImpl : public RtpRtcpMgr, public talk_base::MessageHandler {
public:
  enum MessageId : uint32_t {
    kShutdown = 1,
    kCreateRtpRtcp = 2,
    kDestroyRtpRtcp = 3,
    kRegisterAudioFeedback = 4,
    kSendOutgoingData = 6,
    kTimerTick = 11,
  };

  // The audio manager on `thread` (not owned), which must outlive it and run while it lives.
  explicit RtpRtcpMgrImpl(talk_base::Thread *thread);
  ~RtpRtcpMgrImpl() override;

  int32_t RegisterAudioFeedback(RtpAudioFeedback *feedback) override;
  // An id that already has a module gets a new one; the old one is destroyed first.
  RtpRtcp *CreateRtpRtcp(int channel_id) override;
  void DestroyRtpRtcp(int channel_id) override;
  int32_t SendOutgoingData(const EncodedAudioFrame &frame, int audio_level) override;

  void OnMessage(talk_base::Message *message) override;

  // From the modules, on the RTP thread.
  void UpdateSendingState(int32_t id, bool sending);
  void OnNetworkUpdate(uint32_t now_ms);

private:
  void Tick();
  void SendFrame(const EncodedAudioFrame &frame);

  talk_base::Thread *const thread_;
  std::map<int, std::unique_ptr<RtpRtcpImpl>> modules_;
  RtpAudioFeedback *audio_feedback_ = nullptr;
  RtpWriterAudio writer_;
  uint16_t sequence_number_ = 0;
  bool sending_ = false;
};

} // namespace webrtc

#endif // RTP_RTCP_RTP_RTCP_MGR_IMPL_H_
