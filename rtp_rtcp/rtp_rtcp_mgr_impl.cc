#include "rtp_rtcp/rtp_rtcp_mgr_impl.h"

#include <algorithm>

#include "base/tick_time.h"
#include "rtp_rtcp/rtp_utility.h"
#include "rtp_rtcp/thread_call.h"

namespace webrtc {
namespace {

constexpr int kTickMs = 10;
constexpr size_t kLargestPacket = 1500;
constexpr size_t kIpUdpOverhead = 28;
// Report blocks older than this say nothing about the path now.
constexpr uint32_t kFreshReportMs = 1199;
constexpr uint32_t kNoModeMask = 255;
constexpr uint32_t kLossAdaptationMode = 2;

uint32_t NowMs() { return static_cast<uint32_t>(TickTime::MillisecondTimestamp()); }

} // namespace

RtpRtcpMgrImpl::RtpRtcpMgrImpl(talk_base::Thread *thread) : thread_(thread) {}

RtpRtcpMgrImpl::~RtpRtcpMgrImpl() {
  RunOnThread(thread_, this, kShutdown, [this] {
    thread_->Clear(this);
    modules_.clear();
  });
}

void RtpRtcpMgrImpl::OnMessage(talk_base::Message *message) {
  if (message->message_id == kTimerTick) {
    Tick();
    return;
  }
  static_cast<ThreadCallData *>(message->pdata)->work();
}

int32_t RtpRtcpMgrImpl::RegisterAudioFeedback(RtpAudioFeedback *feedback) {
  RunOnThread(thread_, this, kRegisterAudioFeedback, [&] { audio_feedback_ = feedback; });
  return 0;
}

RtpRtcp *RtpRtcpMgrImpl::CreateRtpRtcp(int channel_id) {
  RtpRtcp *created = nullptr;
  RunOnThread(thread_, this, kCreateRtpRtcp, [&] {
    // Destroyed first, as DestroyRtpRtcp would, so that it is not leaked.
    modules_.erase(channel_id);
    auto module = std::make_unique<RtpRtcpImpl>(channel_id, true, this);
    created = module.get();
    modules_[channel_id] = std::move(module);
    if (modules_.size() == 1)
      thread_->PostDelayed(kTickMs, this, kTimerTick);
    UpdateSendingState(-1, false);
  });
  return created;
}

void RtpRtcpMgrImpl::DestroyRtpRtcp(int channel_id) {
  RunOnThread(thread_, this, kDestroyRtpRtcp, [&] {
    if (modules_.erase(channel_id) == 0)
      return;
    if (modules_.empty())
      thread_->Clear(this, kTimerTick);
    UpdateSendingState(-1, false);
  });
}

int32_t RtpRtcpMgrImpl::SendOutgoingData(const EncodedAudioFrame &frame, int /*audio_level*/) {
  RunOnThread(thread_, this, kSendOutgoingData, [&] { SendFrame(frame); });
  return 0;
}

void RtpRtcpMgrImpl::SendFrame(const EncodedAudioFrame &frame) {
  if (!sending_)
    return;
  size_t largest = kLargestPacket;
  for (auto &[id, module] : modules_) {
    largest = std::min<size_t>(largest, module->MaxPacketSize());
    module->SelectSendPayloadType(static_cast<int8_t>(frame.payload_type));
  }
  uint8_t payload_type = static_cast<uint8_t>(frame.payload_type);
  RtpPacketList packets;
  if (writer_.Write(frame.frame_type, &payload_type, frame.timestamp, frame.payload.data(),
                    std::min<size_t>(frame.payload_length, frame.payload.size()),
                    frame.fragmentation, largest - kIpUdpOverhead, &packets) != 0)
    return;
  for (auto &record : packets) {
    uint8_t *bytes = record->bytes;
    bytes[0] = static_cast<uint8_t>(0x80 | (bytes[0] & 0x10));
    bytes[1] = static_cast<uint8_t>((record->marker ? 0x80 : 0) | (payload_type & 0x7F));
    StoreBigEndian16(bytes + 2, sequence_number_++);
    StoreBigEndian32(bytes + 4, frame.timestamp);
    StoreBigEndian32(bytes + 8, 0);
    for (auto &[id, module] : modules_) {
      if (module->Sending())
        module->SendPacket(bytes, static_cast<size_t>(record->length));
    }
  }
}

void RtpRtcpMgrImpl::Tick() {
  if (modules_.empty())
    return;
  const uint32_t now = NowMs();
  for (auto &[id, module] : modules_)
    module->Process(now);
  thread_->PostDelayed(kTickMs, this, kTimerTick);
}

void RtpRtcpMgrImpl::UpdateSendingState(int32_t id, bool sending) {
  bool any = id >= 0 && sending;
  for (auto &[module_id, module] : modules_)
    any = any || (module_id != id && module->Sending());
  sending_ = any;
}

void RtpRtcpMgrImpl::OnNetworkUpdate(uint32_t now_ms) {
  if (audio_feedback_ == nullptr)
    return;
  uint8_t largest_loss = 0;
  int32_t largest_spacing = 0;
  uint32_t mode = modules_.empty() ? kNoModeMask : UINT32_MAX;
  for (auto &[id, module] : modules_) {
    mode = std::min(mode, module->ModeMask());
    if (!module->Sending())
      continue;
    largest_loss = std::max(largest_loss, module->FractionLost());
    if (now_ms - module->LastReportArrivalMs() <= kFreshReportMs)
      largest_spacing = std::max(largest_spacing, module->DeliveredPacketSpacingMs());
  }
  audio_feedback_->OnReceivedFeedback(largest_loss, largest_spacing, mode & kLossAdaptationMode,
                                      now_ms);
}

} // namespace webrtc
