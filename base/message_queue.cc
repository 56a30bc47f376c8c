/*
 * Keeps one thread's messages in four places under a single mutex: a peeked message, a ready list,
 * a heap of delayed ones and a list of blocked sends. Get runs sends first, moves due delayed
 * messages behind the ready ones and returns the front, or sleeps in the socket server until a
 * wake-up or the next trigger time. Posts, sends and Quit change state under the mutex and wake
 * that wait. Handlers and payload destructors run with the mutex released, because they may call
 * back into the queue.
 */
#include "base/message_queue.h"

#include <algorithm>
#include <optional>

#include "base/default_socket_server.h"
#include "base/message_handler.h"
#include "base/message_queue_manager.h"
#include "base/time_utils.h"

namespace talk_base {
namespace {

// A disposal message has a null phandler, so it matches only when `handler` is null: a handler's
// destruction cannot remove it.
bool Matches(const Message &message, const MessageHandler *handler, uint32_t id) {
  return (handler == nullptr || message.phandler == handler) &&
         (id == kAnyMessageId || message.message_id == id);
}

Message MessageOf(MessageHandler *handler, uint32_t id, MessageData *data) {
  Message message;
  message.phandler = handler;
  message.message_id = id;
  message.pdata = data;
  return message;
}

} // namespace

MessageQueue::MessageQueue(SocketServer *socket_server) : socket_server_(socket_server) {
  if (!socket_server_) {
    owned_socket_server_ = CreateDefaultSocketServer();
    socket_server_ = owned_socket_server_.get();
  }
  socket_server_->SetMessageQueue(this);
  // Last, so that a handler going away on another thread never sees a half-built queue.
  MessageQueueManager::Instance()->Add(this);
}

MessageQueue::~MessageQueue() {
  AnnounceDestruction();
  // Done before the queue is emptied: Remove waits for a manager-wide Clear in progress, and later
  // ones no longer reach this queue.
  MessageQueueManager::Instance()->Remove(this);
  MessageList doomed;
  ExtractMessages(nullptr, kAnyMessageId, nullptr, &doomed);
  DeletePayloads(&doomed);
  socket_server_->SetMessageQueue(nullptr);
}

void MessageQueue::AnnounceDestruction() {
  if (destruction_announced_)
    return;
  destruction_announced_ = true;
  SignalQueueDestroyed();
}

void MessageQueue::Quit() {
  // Posts check the flag under the same lock, so each either gets in before this or deletes its
  // payload. The wake-up makes a sleeping Get notice the flag.
  std::lock_guard<std::mutex> lock(mutex_);
  quitting_ = true;
  socket_server_->WakeUp();
}

bool MessageQueue::IsQuitting() { return quitting_; }

void MessageQueue::Restart() {
  std::lock_guard<std::mutex> lock(mutex_);
  quitting_ = false;
}

bool MessageQueue::Get(Message *message, int wait_ms, bool process_io) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (peek_kept_) {
      *message = peeked_;
      peek_kept_ = false;
      return true;
    }
  }

  // The clock is read only when needed: most calls find a message ready and no delayed one.
  std::optional<uint32_t> start;
  std::optional<uint32_t> now;
  int elapsed = 0;
  for (;;) {
    ReceiveSends();
    int next_delay = kForever;
    bool first_pass = true;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (first_pass) {
          if (!delayed_.empty()) {
            if (!now)
              now = start = Time();
            next_delay = MoveDueMessagesLocked(*now);
          }
          first_pass = false;
        }
        if (ready_.empty())
          break;
        *message = ready_.front();
        ready_.pop_front();
      }
      if (message->message_id != kDisposeMessageId)
        return true;
      // Deletes the disposed object along with the payload, with the lock released so that its
      // destructor may post here.
      delete message->pdata;
      *message = Message();
    }

    // Tested only once nothing is ready, which is how a quitting queue still delivers due
    // messages.
    if (quitting_)
      return false;

    // The shorter of the caller's remaining time and the next trigger. With wait_ms 100, 40 ms
    // elapsed and a message due in 25, it waits 25; with none delayed, 60.
    int wait = next_delay;
    if (wait_ms != kForever) {
      wait = std::max(0, wait_ms - elapsed);
      if (next_delay != kForever && next_delay < wait)
        wait = next_delay;
    }
    if (!start)
      start = Time();
    if (!socket_server_->Wait(wait, process_io))
      return false;

    now = Time();
    elapsed = TimeDiff(*now, *start);
    if (wait_ms != kForever && elapsed >= wait_ms)
      return false;
  }
}

bool MessageQueue::Peek(Message *message, int wait_ms) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (peek_kept_) {
      *message = peeked_;
      return true;
    }
  }
  if (!Get(message, wait_ms))
    return false;
  std::lock_guard<std::mutex> lock(mutex_);
  peeked_ = *message;
  peek_kept_ = true;
  return true;
}

void MessageQueue::Post(MessageHandler *handler, uint32_t id, MessageData *data,
                        bool time_sensitive) {
  {
    // The scope ends before the delete below, so a payload destructor may use this queue without
    // deadlocking on its mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!quitting_) {
      Message message = MessageOf(handler, id, data);
      if (time_sensitive)
        message.ts_sensitive = Time() + kTimeSensitiveMs;
      ready_.push_back(message);
      socket_server_->WakeUp();
      return;
    }
  }
  // A quitting queue takes nothing; the payload would otherwise be lost.
  delete data;
}

void MessageQueue::PostDelayed(int delay_ms, MessageHandler *handler, uint32_t id,
                               MessageData *data) {
  // The unsigned sum may wrap: 150 ms after 0xFFFFFF9C is 50, which ComesDueAfter still orders
  // correctly.
  PostAt(Time() + static_cast<uint32_t>(delay_ms), handler, id, data);
}

void MessageQueue::PostAt(uint32_t trigger_time, MessageHandler *handler, uint32_t id,
                          MessageData *data) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!quitting_) {
      delayed_.push_back(
          DelayedMessage{trigger_time, next_sequence_++, MessageOf(handler, id, data)});
      std::push_heap(delayed_.begin(), delayed_.end(), ComesDueAfter);
      // A sleeping Get must recompute its wait, since this trigger may be nearer than the one it
      // sleeps for.
      socket_server_->WakeUp();
      return;
    }
  }
  delete data;
}

void MessageQueue::Clear(MessageHandler *handler, uint32_t id, MessageList *removed) {
  MessageList doomed;
  ExtractMessages(handler, id, removed, &doomed);
  DeletePayloads(&doomed);
}

void MessageQueue::Dispatch(Message *message) { message->phandler->OnMessage(message); }

void MessageQueue::ReceiveSends() {}

int MessageQueue::GetDelay() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!ready_.empty())
    return 0;
  if (delayed_.empty())
    return kForever;
  // An overdue trigger gives a negative difference, and -1 would read as kForever; hence the clamp
  // to 0.
  return std::max(0, static_cast<int>(TimeDiff(delayed_.front().trigger_time, Time())));
}

void MessageQueue::RunPendingSends(const MessageQueue *source) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Searched from the start each time, because the list may have changed while the handler ran
    // unlocked.
    auto it = std::find_if(
        pending_sends_.begin(), pending_sends_.end(),
        [source](const PendingSend &send) { return source == nullptr || send.source == source; });
    if (it == pending_sends_.end())
      return;
    PendingSend send = *it;
    // Taken off before the handler runs, so that a Clear or SetLoopEnded meanwhile cannot release
    // the sender while its payload is in use.
    pending_sends_.erase(it);
    lock.unlock();
    send.message.phandler->OnMessage(&send.message);
    lock.lock();
    ReleaseSenderLocked(send);
  }
}

bool MessageQueue::AddPendingSend(const PendingSend &send) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Checked and queued under one lock: SetLoopEnded either finds this send and releases it, or
  // causes it to be refused. No sender is left waiting for a loop that has ended.
  if (quitting_ || loop_ended_)
    return false;
  pending_sends_.push_back(send);
  socket_server_->WakeUp();
  return true;
}

bool MessageQueue::IsSendPending(const bool *ready) {
  std::lock_guard<std::mutex> lock(mutex_);
  return !*ready;
}

void MessageQueue::SetLoopEnded(bool ended) {
  std::lock_guard<std::mutex> lock(mutex_);
  loop_ended_ = ended;
  if (!ended)
    return;
  for (const PendingSend &send : pending_sends_)
    ReleaseSenderLocked(send);
  pending_sends_.clear();
}

// The standard heap puts the greatest element on top, so "greater" here means due later. Trigger
// 50 against 0xFFFFFFCE differs by +100 and comes after it. Sequence numbers wrap likewise: 0
// follows 0xFFFFFFFF.
bool MessageQueue::ComesDueAfter(const DelayedMessage &a, const DelayedMessage &b) {
  const int32_t time_order = TimeDiff(a.trigger_time, b.trigger_time);
  if (time_order != 0)
    return time_order > 0;
  return static_cast<int32_t>(a.sequence - b.sequence) > 0;
}

void MessageQueue::ExtractMessages(MessageHandler *handler, uint32_t id, MessageList *removed,
                                   MessageList *doomed) {
  MessageList *posted_into = removed ? removed : doomed;
  std::lock_guard<std::mutex> lock(mutex_);
  if (peek_kept_ && Matches(peeked_, handler, id)) {
    posted_into->push_back(peeked_);
    peek_kept_ = false;
  }

  for (auto it = pending_sends_.begin(); it != pending_sends_.end();) {
    if (!Matches(it->message, handler, id)) {
      ++it;
      continue;
    }
    // The payload stays the waiting sender's.
    if (removed)
      removed->push_back(it->message);
    ReleaseSenderLocked(*it);
    it = pending_sends_.erase(it);
  }

  for (auto it = ready_.begin(); it != ready_.end();) {
    if (Matches(*it, handler, id)) {
      posted_into->push_back(*it);
      it = ready_.erase(it);
    } else {
      ++it;
    }
  }

  // Partitioning follows the array, so delayed messages reach the list in heap order, not due
  // order, and the kept ones need their heap rebuilt.
  auto kept_end = std::stable_partition(
      delayed_.begin(), delayed_.end(),
      [handler, id](const DelayedMessage &entry) { return !Matches(entry.message, handler, id); });
  if (kept_end != delayed_.end()) {
    for (auto it = kept_end; it != delayed_.end(); ++it)
      posted_into->push_back(it->message);
    delayed_.erase(kept_end, delayed_.end());
    std::make_heap(delayed_.begin(), delayed_.end(), ComesDueAfter);
  }
}

void MessageQueue::DeletePayloads(MessageList *messages) {
  for (Message &message : *messages) {
    delete message.pdata;
    message.pdata = nullptr;
  }
}

int MessageQueue::MoveDueMessagesLocked(uint32_t now) {
  while (!delayed_.empty()) {
    const DelayedMessage &first = delayed_.front();
    // A trigger equal to `now` is due. Trigger 30 at time 12 stops the loop and returns 18; the
    // top is the earliest, so nothing behind it is due either.
    if (TimeIsLater(now, first.trigger_time))
      return TimeDiff(first.trigger_time, now);
    // Copied before pop_heap, which moves another entry to where `first` refers.
    ready_.push_back(first.message);
    std::pop_heap(delayed_.begin(), delayed_.end(), ComesDueAfter);
    delayed_.pop_back();
  }
  return kForever;
}

void MessageQueue::ReleaseSenderLocked(const PendingSend &send) {
  *send.ready = true;
  // Woken while this queue's lock is held: the sender reads its flag under the same lock, so it
  // cannot have returned and destroyed its socket server yet.
  send.source->socketserver()->WakeUp();
}

} // namespace talk_base
