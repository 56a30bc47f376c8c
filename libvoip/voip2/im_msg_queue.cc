/*
 * Hands signalling messages to the observer and, with confirmation enabled, keeps the confirmable
 * ones until a positive result, a flush, a drop or the time limit removes them. Two maps are kept
 * in step: records_ holds a message under its index, and groups_ holds the indices of each session
 * and peer in sending order. Send delivers a kept message at once only if its group was empty. For
 * one that waited, OnDeliveryResult posts a timer without delay, so OnRepeatTimer makes its first
 * delivery as well as the repeats.
 */
#include "libvoip/voip2/im_msg_queue.h"

#include <utility>

#include "base/time_utils.h"

namespace voip2 {

ImMsgQueue::ImMsgQueue(ImMsgQueueObserver *observer, RepeatTimerPoster post_repeat_timer)
    : observer_(observer), post_repeat_timer_(std::move(post_repeat_timer)) {}

bool ImMsgQueue::IsConfirmable(VoipOutgoingMsg kind) const {
  return confirmation_enabled_ &&
         (kind == kOutgoingSefaInvite || kind == kOutgoingSefaAccept || kind == kOutgoingNative);
}

unsigned ImMsgQueue::TakeIndex() {
  // Indices run 1..4095 and wrap. One still waiting for its result is skipped, so that a long
  // queue never gets two records under one index.
  for (unsigned tries = 0; tries < kLastIndex; ++tries) {
    unsigned index = next_index_;
    next_index_ = (next_index_ >= kLastIndex) ? 1 : next_index_ + 1;
    if (records_.count(index) == 0)
      return index;
  }
  return 0;
}

ImMsgQueue::Group *ImMsgQueue::FindGroup(const std::string &session_id,
                                         const std::string &peer_id) {
  auto session = groups_.find(session_id);
  if (session == groups_.end())
    return nullptr;
  auto group = session->second.find(peer_id);
  return group == session->second.end() ? nullptr : &group->second;
}

void ImMsgQueue::DropGroup(const std::string &session_id, const std::string &peer_id) {
  auto session = groups_.find(session_id);
  if (session == groups_.end())
    return;
  auto group = session->second.find(peer_id);
  if (group == session->second.end())
    return;
  // The ids may be references into one of these records, as when OnRepeatTimer gives up, so both
  // lookups come before the loop and only iterators are used after it.
  for (unsigned index : group->second)
    records_.erase(index);
  session->second.erase(group);
  if (session->second.empty())
    groups_.erase(session);
}

void ImMsgQueue::Deliver(const Record &record, unsigned index) {
  observer_->OnImMsgDeliver(record.account_id, record.kind, record.bytes, index);
}

void ImMsgQueue::Send(const std::string &session_id, const std::string &account_id,
                      const std::string &peer_id, VoipOutgoingMsg kind, std::vector<uint8_t> bytes,
                      bool flush) {
  thread_checker_.Check(__func__);
  Record record{session_id, account_id, peer_id, kind, std::move(bytes), talk_base::Time()};
  if (!IsConfirmable(kind)) {
    Deliver(record, 0);
    return;
  }
  unsigned index = TakeIndex();
  if (index == 0) {
    // Every index waits for its result: send without confirmation rather than lose it.
    Deliver(record, 0);
    return;
  }
  if (flush) {
    // A flushed message replaces whatever its group still had to say; it is not kept.
    DropGroup(session_id, peer_id);
    Deliver(record, index);
    return;
  }
  Group &group = groups_[session_id][peer_id];
  bool waits_behind_head = !group.empty();
  group.push_back(index);
  // The message has been moved into the map, so the delivery below must read the stored record.
  const Record &kept = records_.emplace(index, std::move(record)).first->second;
  if (waits_behind_head)
    return;
  post_repeat_timer_(index, kRepeatDelayMs);
  Deliver(kept, index);
}

void ImMsgQueue::OnRepeatTimer(unsigned index) {
  thread_checker_.Check(__func__);
  auto found = records_.find(index);
  // The message was confirmed or dropped in the meantime; returning without a new post ends its
  // chain of timers.
  if (found == records_.end())
    return;
  const Record &record = found->second;
  // The signed difference still holds when the 32-bit clock wraps. For a message sent at once, the
  // timer at 180000 ms still repeats it and the one at 184000 ms drops the group.
  if (talk_base::TimeDiff(talk_base::Time(), record.enqueue_time) >=
      static_cast<int32_t>(kGiveUpAfterMs)) {
    DropGroup(record.session_id, record.peer_id);
    return;
  }
  Group *group = FindGroup(record.session_id, record.peer_id);
  if (group && group->front() == index)
    Deliver(record, index);
  post_repeat_timer_(index, kRepeatDelayMs);
}

void ImMsgQueue::OnDeliveryResult(unsigned index, bool delivered) {
  thread_checker_.Check(__func__);
  auto found = records_.find(index);
  if (index == 0 || found == records_.end() || !delivered)
    return;
  const std::string session_id = found->second.session_id;
  const std::string peer_id = found->second.peer_id;
  Group *group = FindGroup(session_id, peer_id);
  if (group) {
    // The confirmed index is still at the front here, and OnRepeatTimer delivers only the front,
    // so the next message is left to a timer that runs after the removal below.
    if (group->front() == index && group->size() > 1)
      post_repeat_timer_(*std::next(group->begin()), 0);
    group->remove(index);
    if (group->empty())
      DropGroup(session_id, peer_id);
  }
  records_.erase(index);
}

} // namespace voip2
