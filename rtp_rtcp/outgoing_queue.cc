#include "rtp_rtcp/outgoing_queue.h"

#include <algorithm>

#include "base/thread_call.h"
#include "base/tick_time.h"
#include "rtp_rtcp/rtp_utility.h"

namespace webrtc {
namespace {

constexpr int32_t kMaxBudget = 16384;
constexpr int32_t kMaxRefillMs = 10000;
constexpr int64_t kAgeBonusMs = 50;
constexpr int64_t kFlushAgeMs = 100;
constexpr int kPassIntervalMs = 5;
constexpr int32_t kBudgetAfterLossMs = 500;

// Bytes that `ms` milliseconds at `rate_kbps` allow.
int32_t BytesFor(int64_t ms, int32_t rate_kbps) {
  return static_cast<int32_t>(std::min<int64_t>(ms, kMaxRefillMs) * rate_kbps / 8);
}

int ListIndex(int priority) {
  switch (priority) {
  case 0:
    return 0;
  case 2:
    return 1;
  case 3:
    return 2;
  default:
    return -1;
  }
}

} // namespace

OutgoingQueue::OutgoingQueue(Callback *callback, int32_t rate_kbps, talk_base::Thread *thread)
    : callback_(callback), thread_(thread), owner_("OutgoingQueue", thread), rate_kbps_(rate_kbps),
      budget_(std::min(rate_kbps * 5 / 8, kMaxBudget)) {}

OutgoingQueue::~OutgoingQueue() { thread_->Clear(this); }

void OutgoingQueue::SetSending(bool sending) {
  owner_.Check(__func__);
  history_.SetStorePacketsStatus(sending, kHistorySlots);
  sending_ = sending;
  thread_->Clear(this, kPass);
  if (sending)
    thread_->Post(this, kPass);
}

bool OutgoingQueue::Enqueue(const uint8_t *packet, size_t length, int priority) {
  owner_.Check(__func__);
  const int index = ListIndex(priority);
  if (index < 0 || packet == nullptr || length > kMaxPacketLength)
    return false;
  const int64_t now = TickTime::MillisecondTimestamp();
  if (history_.PutPacket(packet, length, kMaxPacketLength, now, StorageKind::kRetransmittable) != 0)
    return false;
  WebRtcRTPHeader header;
  if (!ParseRtpHeader(packet, length, &header) || !sending_)
    return false;
  PriorityList &list = lists_[index];
  if (!list.queued.test(header.sequence_number)) {
    list.queued.set(header.sequence_number);
    list.fifo.push_back({header.ssrc, header.sequence_number, now, static_cast<int32_t>(length)});
  }
  return true;
}

void OutgoingQueue::SetRate(int32_t estimate_kbps) {
  owner_.Check(__func__);
  rate_kbps_ = 2 * estimate_kbps + 1000;
}

size_t OutgoingQueue::Queued() const {
  size_t count = 0;
  for (const PriorityList &list : lists_)
    count += list.fifo.size();
  return count;
}

OutgoingQueue::PriorityList *OutgoingQueue::NextList() {
  for (PriorityList &list : lists_) {
    if (!list.fifo.empty())
      return &list;
  }
  return nullptr;
}

void OutgoingQueue::OnMessage(talk_base::Message *message) {
  if (message->message_id == kBarrier)
    talk_base::RunCall(message);
  else if (message->message_id == kPass)
    Pass();
}

void OutgoingQueue::Pass() {
  owner_.Check(__func__);
  const int64_t now64 = TickTime::MillisecondTimestamp();
  const int32_t now = static_cast<int32_t>(now64);
  const int32_t last = last_pass_ms_;
  last_pass_ms_ = now;
  if (!sending_)
    return;
  if (now - last > 0)
    budget_ = std::min(budget_ + BytesFor(now - last, rate_kbps_), kMaxBudget);

  int64_t oldest = now64;
  for (const PriorityList &list : lists_) {
    if (!list.fifo.empty())
      oldest = std::min(oldest, list.fifo.front().enqueued_ms);
  }
  const int64_t age = now64 - oldest;
  if (age > kAgeBonusMs)
    budget_ = std::min(budget_ + BytesFor(age, rate_kbps_), kMaxBudget);

  uint8_t buffer[kMaxPacketLength];
  for (PriorityList *list = NextList(); list && (budget_ > 0 || age >= kFlushAgeMs);
       list = NextList()) {
    const Descriptor head = list->fifo.front();
    size_t length = 0;
    if (history_.GetPacket(head.sequence_number, head.ssrc, 0, false, buffer, &length, nullptr)) {
      const bool taken = callback_->SendQueuedPacket(head.ssrc, head.sequence_number,
                                                     static_cast<uint32_t>(now), buffer, length);
      budget_ -= head.length;
      if (!taken)
        break;
    } else {
      // Overwritten in the history: what is queued behind it is late too.
      budget_ = std::min(rate_kbps_ * kBudgetAfterLossMs / 8, kMaxBudget);
    }
    list->fifo.pop_front();
    list->queued.reset(head.sequence_number);
  }
  thread_->PostDelayed(kPassIntervalMs, this, kPass);
}

} // namespace webrtc
