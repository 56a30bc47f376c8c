/*
 * Runs one media kind's sending on a single RTP thread: public calls are marshalled there, so
 * modules, writers, queue and pending pictures need no locks. An encoded frame is split by the
 * writer into packets, each packet gets one shared RTP header, and the packet goes to every
 * sending module, directly or through the video queue. A repeating tick drives the modules' timers
 * while there are modules. In the other direction, modules report RTCP events, which are merged
 * over all peers into one answer for the encoder. Work must come before shutdown, which removes
 * the writers and so ends sending.
 */
#include "rtp_rtcp/rtp_rtcp_mgr_impl.h"

#include <algorithm>

#include "base/random.h"
#include "base/thread_call.h"
#include "base/tick_time.h"
#include "rtp_rtcp/rtp_utility.h"

namespace webrtc {
namespace {

constexpr int kTickMs = 10;
constexpr size_t kLargestPacket = 1500;
// 20 bytes of IPv4 header and 8 of UDP. A 1400-byte packet size leaves the writers 1372 bytes for
// the RTP packet.
constexpr size_t kIpUdpOverhead = 28;
// Report blocks older than this say nothing about the path now.
constexpr uint32_t kFreshReportMs = 1199;
// Stands in when there are no modules. It has bit 2 set, so the audio report then carries mode 2.
constexpr uint32_t kNoModeMask = 255;
constexpr uint32_t kLossAdaptationMode = 2;
constexpr int kQueuedPriority = 2;

// Cut to 32 bits, so the value wraps after about 49.7 days. Ages must be unsigned differences,
// which survive the wrap: 5 - 0xFFFFFFFB is 10.
uint32_t NowMs() { return static_cast<uint32_t>(TickTime::MillisecondTimestamp()); }

} // namespace

std::unique_ptr<RtpRtcpMgr> RtpRtcpMgr::Create(bool audio, talk_base::Thread *thread) {
  if (thread == nullptr)
    return nullptr;
  return std::make_unique<RtpRtcpMgrImpl>(audio, thread, RtpStreamStart::Random());
}

// RTP wants unpredictable starting values. The start is passed into the constructor, so a caller
// can also supply fixed numbers.
RtpStreamStart RtpStreamStart::Random() {
  RtpStreamStart start;
  start.sequence_number = static_cast<uint16_t>(talk_base::CreateRandomId());
  start.timestamp_offset = talk_base::CreateRandomId();
  return start;
}

// An audio manager has no queue and no video writer, and a video manager has no audio writer. The
// null checks on these members therefore tell the media kinds apart as well as the state after
// shutdown.
RtpRtcpMgrImpl::RtpRtcpMgrImpl(bool audio, talk_base::Thread *thread, RtpStreamStart start)
    : audio_(audio), thread_(thread), owner_("RtpRtcpMgrImpl", thread),
      sequence_number_(start.sequence_number), timestamp_offset_(start.timestamp_offset) {
  if (audio_) {
    audio_writer_ = std::make_unique<RtpWriterAudio>();
  } else {
    video_writer_ = std::make_unique<RtpWriterVideo>();
    queue_ = std::make_unique<OutgoingQueue>(this, kQueueStartKbps, thread_);
  }
}

// Shutdown leaves the modules alive, so pointers handed out by CreateRtpRtcp last until here. They
// are destroyed on the RTP thread, which owns them.
RtpRtcpMgrImpl::~RtpRtcpMgrImpl() {
  Shutdown();
  talk_base::SendCall(thread_, this, kDestroyRtpRtcp, [this] {
    modules_.clear();
    pending_pictures_.clear();
  });
}

// Ticks and video frames are posted and handled by id. Any other id is a marshalled call whose
// body RunCall executes.
void RtpRtcpMgrImpl::OnMessage(talk_base::Message *message) {
  switch (message->message_id) {
  case kTimerTick:
    Tick();
    return;
  case kSendOutgoingVideo:
    SendVideoFrame(*static_cast<SendingData_Video *>(message->pdata));
    // Ends the ownership that SendOutgoingVideo released into the message. This happens even when
    // the frame was not sent.
    delete message->pdata;
    return;
  default:
    talk_base::RunCall(message);
  }
}

void RtpRtcpMgrImpl::Shutdown() {
  // Everything posted before the call runs first.
  talk_base::WaitForPosted(thread_, this, kBarrier);
  // Blocks until the thread has finished. A second call, such as the destructor's after an
  // explicit one, finds the members already null.
  talk_base::SendCall(thread_, this, kShutdown, [this] { ShutdownOnThread(); });
}

void RtpRtcpMgrImpl::ShutdownOnThread() {
  owner_.Check(__func__);
  queue_.reset();
  audio_writer_.reset();
  video_writer_.reset();
  // Also removes the pending tick. As only a running tick posts the next one, the timer chain ends
  // here.
  thread_->Clear(this);
}

int32_t RtpRtcpMgrImpl::RegisterAudioFeedback(RtpAudioFeedback *feedback) {
  // Capturing by reference works because SendCall returns only after the body has run.
  talk_base::SendCall(thread_, this, kRegisterAudioFeedback, [&] { audio_feedback_ = feedback; });
  return 0;
}

int32_t RtpRtcpMgrImpl::RegisterVideoFeedback(RtpVideoFeedback *feedback) {
  talk_base::SendCall(thread_, this, kRegisterVideoFeedback, [&] { video_feedback_ = feedback; });
  return 0;
}

RtpRtcp *RtpRtcpMgrImpl::CreateRtpRtcp(int channel_id, uint32_t start_kbps, uint32_t min_kbps,
                                       uint32_t max_kbps) {
  RtpRtcp *created = nullptr;
  talk_base::SendCall(thread_, this, kCreateRtpRtcp, [&] {
    // The old module of the id is destroyed first, as DestroyRtpRtcp would, not leaked.
    if (modules_.count(channel_id) != 0)
      DestroyRtpRtcp(channel_id);
    auto module = std::make_unique<RtpRtcpImpl>(channel_id, audio_, this);
    if (!audio_)
      module->SetSendParams(start_kbps, min_kbps, max_kbps);
    created = module.get();
    modules_[channel_id] = std::move(module);
    // Ids 0 to 31 each have their own bit. Larger ids would share one: 33 and 1 both map to bit 1.
    module_mask_ |= 1u << (static_cast<uint32_t>(channel_id) % 32);
    // The new peer never received the pictures already sent and cannot acknowledge them, so their
    // masks could not reach the enlarged module mask.
    pending_pictures_.clear();
    // Only the first module starts the timer, since a second start would make two tick chains.
    // Replacing a sole module also gives one chain, because destroying it cleared the old tick.
    if (modules_.size() == 1)
      thread_->PostDelayed(kTickMs, this, kTimerTick);
    // No module has id -1, so the state is worked out from the modules' own flags alone.
    UpdateSendingState(-1, false);
  });
  return created;
}

void RtpRtcpMgrImpl::DestroyRtpRtcp(int channel_id) {
  talk_base::SendCall(thread_, this, kDestroyRtpRtcp, [&] {
    auto found = modules_.find(channel_id);
    if (found == modules_.end())
      return;
    // Taken out of the map first, so the steps below see only the remaining modules while this one
    // is still alive.
    std::unique_ptr<RtpRtcpImpl> module = std::move(found->second);
    modules_.erase(found);
    const uint32_t bit = 1u << (static_cast<uint32_t>(channel_id) % 32);
    module_mask_ &= ~bit;
    // A peer that leaves no longer holds back the pictures the others acknowledged. Its bit
    // leaves the entries too, so that they can equal the remaining modules' mask.
    for (PendingPicture &entry : pending_pictures_) {
      entry.ack_mask &= ~bit;
      // With masks 0b111 and 0b011, the departure of channel 2 makes both 0b011 and the picture
      // counts as acknowledged. The zero test matters when the last module leaves: 0 == 0 would
      // otherwise report pictures nobody acknowledged.
      if (module_mask_ != 0 && entry.ack_mask == module_mask_ && video_feedback_ != nullptr)
        video_feedback_->OnReferencePictureAck(entry.picture_id);
    }
    module.reset();
    if (modules_.empty())
      thread_->Clear(this, kTimerTick);
    UpdateSendingState(-1, false);
  });
}

// Synchronous, unlike video: the frame is used by reference without a copy, and the caller waits
// until its packets have been handed on. The audio level is not used.
int32_t RtpRtcpMgrImpl::SendOutgoingData(const EncodedAudioFrame &frame, int /*audio_level*/) {
  talk_base::SendCall(thread_, this, kSendOutgoingData, [&] { SendAudioFrame(frame); });
  return 0;
}

int32_t RtpRtcpMgrImpl::SendOutgoingVideo(uint8_t payload_type, uint32_t timestamp,
                                          const uint8_t *data, uint32_t length,
                                          const RTPFragmentationHeader *fragmentation,
                                          const EncodedFrameInfo &info) {
  // A null pointer is accepted with length 0, which gives an empty frame.
  if (data == nullptr && length != 0)
    return -1;
  auto frame = std::make_unique<SendingData_Video>();
  frame->payload_type = payload_type;
  frame->timestamp = timestamp;
  frame->data.assign(data, data + length);
  if (fragmentation != nullptr)
    frame->fragmentation.CopyFrom(*fragmentation);
  frame->info = info;
  thread_->Post(this, kSendOutgoingVideo, frame.release());
  return 0;
}

void RtpRtcpMgrImpl::SetSendParams(uint32_t start_kbps, uint16_t min_kbps, uint16_t max_kbps) {
  talk_base::SendCall(thread_, this, kSetSendParams, [&] {
    for (auto &[id, module] : modules_)
      module->SetSendParams(start_kbps, min_kbps, max_kbps);
  });
}

// When nothing sends, `mode` is left untouched. Normal mode is -1 and feedback mode 1, so a single
// sending module in normal mode makes the result -1, yet a congested feedback module still sets
// the hold-back.
bool RtpRtcpMgrImpl::GetFeedbackState(int *mode) {
  bool hold_back = false;
  talk_base::SendCall(thread_, this, kGetFeedbackState, [&] {
    if (!sending_)
      return;
    int smallest = INT32_MAX;
    for (auto &[id, module] : modules_) {
      if (!module->Sending())
        continue;
      smallest = std::min<int>(smallest, module->FeedbackMode());
      if (module->FeedbackMode() == RtpRtcpImpl::kFeedbackMode && !module->GetCongestionState())
        hold_back = true;
    }
    if (mode != nullptr)
      *mode = smallest;
  });
  return hold_back;
}

void RtpRtcpMgrImpl::FlushSendQueue(bool flag) {
  talk_base::SendCall(thread_, this, kFlushSendQueue, [&] {
    if (!sending_ || queue_ == nullptr)
      return;
    // Switching the queue off and on again is what empties it; `sending_` itself does not change.
    queue_->SetSending(false);
    queue_->SetSending(true);
    for (auto &[id, module] : modules_) {
      if (module->Sending() && module->FeedbackMode() == RtpRtcpImpl::kFeedbackMode)
        module->ResetFeedback(flag);
    }
  });
}

// One packet serves all modules, so the smallest limit wins: 1400 and 1200 give 1200. Modules that
// are not sending count too. Every module is also switched to the frame's payload type.
size_t RtpRtcpMgrImpl::PrepareModules(uint8_t payload_type) {
  size_t largest = kLargestPacket;
  for (auto &[id, module] : modules_) {
    largest = std::min<size_t>(largest, module->MaxPacketSize());
    module->SelectSendPayloadType(static_cast<int8_t>(payload_type));
  }
  return largest;
}

void RtpRtcpMgrImpl::WriteHeader(RtpPacketRecord &record, uint8_t payload_type,
                                 uint32_t timestamp) {
  uint8_t *bytes = record.bytes;
  // Sets version 2 and keeps only the writer's extension bit; padding and CSRC count are cleared,
  // so 0xB3 becomes 0x90.
  bytes[0] = static_cast<uint8_t>(0x80 | (bytes[0] & 0x10));
  bytes[1] = static_cast<uint8_t>((record.marker ? 0x80 : 0) | (payload_type & 0x7F));
  // One counter numbers the packets for all modules, so every peer sees the same sequence.
  StoreBigEndian16(bytes + 2, static_cast<uint16_t>(sequence_number_++));
  StoreBigEndian32(bytes + 4, timestamp + timestamp_offset_);
  // The SSRC belongs to each module, so these shared bytes carry zero in its place.
  StoreBigEndian32(bytes + 8, 0);
}

void RtpRtcpMgrImpl::SendAudioFrame(const EncodedAudioFrame &frame) {
  owner_.Check(__func__);
  if (!sending_ || audio_writer_ == nullptr)
    return;
  const size_t largest = PrepareModules(static_cast<uint8_t>(frame.payload_type));
  // Passed to the writer by pointer, so the writer may replace it. The headers use the value as it
  // stands after Write.
  uint8_t payload_type = static_cast<uint8_t>(frame.payload_type);
  RtpPacketList packets;
  if (audio_writer_->Write(frame.frame_type, &payload_type, frame.timestamp, frame.payload.data(),
                           frame.payload_length, frame.payload.size(), frame.fragmentation,
                           largest - kIpUdpOverhead, &packets) != 0)
    return;
  const uint32_t now = NowMs();
  for (auto &record : packets) {
    WriteHeader(*record, payload_type, frame.timestamp);
    SendQueuedPacket(0, LoadBigEndian16(record->bytes + 2), now, record->bytes,
                     static_cast<size_t>(record->length));
  }
}

// Records a picture as awaiting acknowledgement from every module. A key frame drops all earlier
// entries; otherwise only those past the age limit go. A picture id already listed is not added
// twice, so its collected acknowledgements stay.
void RtpRtcpMgrImpl::UpdatePendingPictures(const EncodedFrameInfo &info, uint32_t now_ms) {
  if (info.frame_type == kVideoFrameKey) {
    pending_pictures_.clear();
  } else {
    pending_pictures_.remove_if([now_ms](const PendingPicture &entry) {
      return now_ms - entry.added_ms > kPendingPictureMs;
    });
  }
  for (const PendingPicture &entry : pending_pictures_) {
    if (entry.picture_id == info.picture_id)
      return;
  }
  pending_pictures_.push_back({info.picture_id, 0, now_ms});
}

void RtpRtcpMgrImpl::SendVideoFrame(const SendingData_Video &frame) {
  owner_.Check(__func__);
  if (!sending_ || video_writer_ == nullptr)
    return;
  const size_t largest = PrepareModules(frame.payload_type);
  RtpPacketList packets;
  // A fragment count of 0 means the caller gave no fragmentation, and the writer is told so with
  // null.
  const RTPFragmentationHeader *fragmentation =
      frame.fragmentation.fragment_count > 0 ? &frame.fragmentation : nullptr;
  if (video_writer_->Write(frame.payload_type, frame.data.data(), frame.data.size(), fragmentation,
                           frame.info, largest - kIpUdpOverhead, &packets) != 0)
    return;
  const uint32_t now = NowMs();
  // Done before any packet leaves, and only once the writer has succeeded, so each entry stands
  // for a frame that really was split into packets.
  UpdatePendingPictures(frame.info, now);
  // Each sending module in turn may change the limit, and the result carries over to the next
  // packet.
  int32_t release_limit = kFirstReleaseLimit;
  for (size_t i = 0; i < packets.size(); ++i) {
    RtpPacketRecord &record = *packets[i];
    WriteHeader(record, frame.payload_type, frame.timestamp);
    for (auto &[id, module] : modules_) {
      if (module->Sending())
        release_limit = module->GetReleaseLimit(release_limit);
    }
    const size_t length = static_cast<size_t>(record.length);
    // With a limit of 2, packets 0, 1 and 2 go through the queue and packet 3 goes out at once.
    // The signed 64-bit comparison lets a negative limit queue nothing.
    if (static_cast<int64_t>(i) <= release_limit)
      queue_->Enqueue(record.bytes, length, kQueuedPriority);
    else
      SendQueuedPacket(0, LoadBigEndian16(record.bytes + 2), now, record.bytes, length);
  }
}

// Hands the same bytes to each sending module. The result is true whatever the modules return, so
// one module's failure does not stop the others.
bool RtpRtcpMgrImpl::SendQueuedPacket(uint32_t /*ssrc*/, uint16_t /*sequence_number*/,
                                      uint32_t /*now_ms*/, const uint8_t *packet, size_t length) {
  owner_.Check(__func__);
  for (auto &[id, module] : modules_) {
    if (module->Sending())
      module->SendPacket(packet, length);
  }
  return true;
}

void RtpRtcpMgrImpl::Tick() {
  owner_.Check(__func__);
  if (modules_.empty())
    return;
  const uint32_t now = NowMs();
  for (auto &[id, module] : modules_) {
    module->Process(now);
    module->ProcessProbe(now);
    module->ProcessFeedback(now);
  }
  // Posted after the work, so the period is 10 ms plus the time the modules took.
  thread_->PostDelayed(kTickMs, this, kTimerTick);
}

// For module `id` the argument counts and not its own flag; all others are asked. The queue is
// switched only on a change: with one module already sending, a second one starting leaves it
// alone.
void RtpRtcpMgrImpl::UpdateSendingState(int32_t id, bool sending) {
  owner_.Check(__func__);
  bool any = id >= 0 && sending;
  for (auto &[module_id, module] : modules_)
    any = any || (module_id != id && module->Sending());
  if (any != sending_ && queue_ != nullptr)
    queue_->SetSending(any);
  sending_ = any;
}

void RtpRtcpMgrImpl::OnKeyFrameRequest(int32_t /*id*/) {
  owner_.Check(__func__);
  if (video_feedback_ != nullptr)
    video_feedback_->OnKeyFrameRequest();
}

void RtpRtcpMgrImpl::OnRetransmitted(int32_t id, int32_t bytes) {
  owner_.Check(__func__);
  if (video_feedback_ != nullptr)
    video_feedback_->OnSentBytes(id, bytes);
}

void RtpRtcpMgrImpl::OnSliceLoss(int32_t /*id*/, uint8_t picture_id) {
  owner_.Check(__func__);
  if (video_feedback_ != nullptr)
    video_feedback_->OnPictureLoss(picture_id, picture_id);
}

// With channels 0 and 2 the module mask is 0b101. An acknowledgement from 0 gives 0b001 and
// nothing happens; the one from 2 completes the mask and the encoder is told.
void RtpRtcpMgrImpl::OnReferencePictureAck(int32_t id, uint64_t picture_id) {
  owner_.Check(__func__);
  for (auto entry = pending_pictures_.begin(); entry != pending_pictures_.end(); ++entry) {
    if (entry->picture_id != picture_id)
      continue;
    entry->ack_mask |= 1u << (static_cast<uint32_t>(id) % 32);
    if (entry->ack_mask == module_mask_) {
      // Copied because the erase invalidates the entry. Erasing before the callback means further
      // acknowledgements of this picture find nothing.
      const uint16_t acknowledged = entry->picture_id;
      pending_pictures_.erase(entry);
      if (video_feedback_ != nullptr)
        video_feedback_->OnReferencePictureAck(acknowledged);
    }
    return;
  }
}

void RtpRtcpMgrImpl::OnNetworkUpdate(uint32_t now_ms) {
  owner_.Check(__func__);
  if (audio_)
    AudioNetworkUpdate(now_ms);
  else
    VideoNetworkUpdate();
}

void RtpRtcpMgrImpl::AudioNetworkUpdate(uint32_t now_ms) {
  if (audio_feedback_ == nullptr)
    return;
  uint8_t largest_loss = 0;
  int32_t largest_spacing = 0;
  uint32_t mode = modules_.empty() ? kNoModeMask : UINT32_MAX;
  for (auto &[id, module] : modules_) {
    // The numerically smallest mask decides, and modules that are not sending count as well: masks
    // 1 and 2 give 1, so bit 2 is reported as 0.
    mode = std::min(mode, module->ModeMask());
    if (!module->Sending())
      continue;
    largest_loss = std::max(largest_loss, module->FractionLost());
    // Only the spacing depends on a fresh report; the loss counts at any age. Without a fresh
    // report the spacing stays 0.
    if (now_ms - module->LastReportArrivalMs() <= kFreshReportMs)
      largest_spacing = std::max(largest_spacing, module->DeliveredPacketSpacingMs());
  }
  audio_feedback_->OnReceivedFeedback(largest_loss, largest_spacing, mode & kLossAdaptationMode,
                                      now_ms);
}

// The slowest sending module sets the rate, since all get the same stream, and the longest round
// trip is reported. From that rate comes off the largest share spent on resending. With an
// estimate of 1000 kbit/s, 900000 sent and 100000 resent, the share is about 100000, the encoder
// gets about 900000 bit/s and the queue 900 kbit/s.
void RtpRtcpMgrImpl::VideoNetworkUpdate() {
  const uint32_t now = NowMs();
  uint64_t estimate = UINT64_MAX;
  uint32_t rtt = 0;
  for (auto &[id, module] : modules_) {
    if (!module->Sending())
      continue;
    // Widened before multiplying, as 32 bits would overflow above 4294967 kbit/s.
    estimate = std::min<uint64_t>(estimate, uint64_t{module->GetEstimate(now)} * 1000);
    rtt = std::max<uint32_t>(rtt, module->LastRtt());
  }
  // Still the starting value, so no module is sending and there is no rate to report.
  if (estimate == UINT64_MAX)
    return;
  float share = 0;
  for (auto &[id, module] : modules_) {
    if (module->FeedbackMode() == RtpRtcpImpl::kFeedbackMode)
      continue;
    const float resent = static_cast<float>(module->RetransmissionRate());
    const float sent = static_cast<float>(module->SendRate());
    // The added 1 keeps the divisor above zero when nothing has been sent or resent.
    share = std::max(share, static_cast<float>(module->GetEstimate(now)) * 1000.0f * resent /
                                (sent + resent + 1.0f));
  }
  // Signed, because the share may exceed the estimate. The floor is applied before the cast to
  // unsigned, which a negative value must not reach.
  const double difference = static_cast<double>(estimate) - share;
  const uint32_t target =
      difference <= kMinTargetBps ? kMinTargetBps : static_cast<uint32_t>(difference);
  if (video_feedback_ != nullptr)
    video_feedback_->OnTargetBitrate(target, rtt);
  queue_->SetRate(static_cast<int32_t>(target / 1000));
}

} // namespace webrtc
