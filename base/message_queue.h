// The queue of posted, delayed and sent messages of one thread, waiting for work on its socket
// server so that one wait serves sockets and messages. Posting, clearing and waking work from any
// thread; getting and dispatching only on the queue's own thread.
#ifndef BASE_MESSAGE_QUEUE_H_
#define BASE_MESSAGE_QUEUE_H_

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "base/message.h"
#include "base/sigslot.h"
#include "base/socket_server.h"

namespace talk_base {

class MessageQueueManager;

class MessageQueue {
public:
  static constexpr int kForever = -1;
  // How long a time-sensitive message stays fresh after it was posted.
  static constexpr uint32_t kTimeSensitiveMs = 150;

  // With a null socket server the queue creates and owns one (a PhysicalSocketServer).
  explicit MessageQueue(SocketServer *socket_server = nullptr);
  MessageQueue(const MessageQueue &) = delete;
  MessageQueue &operator=(const MessageQueue &) = delete;
  // Emits SignalQueueDestroyed (unless a derived destructor already did), then drops every
  // message, deleting posted payloads.
  virtual ~MessageQueue();

  // Posts are ignored (and their payloads deleted) from Quit until Restart; messages already due
  // are still delivered.
  virtual void Quit();
  virtual bool IsQuitting();
  virtual void Restart();

  // The next message, waiting at most `wait_ms` (kForever: without limit). Sends to this queue's
  // thread run before any posted message. False on time-out, on a failed wait, and when quitting
  // with nothing due.
  virtual bool Get(Message *message, int wait_ms = kForever, bool process_io = true);
  // Like Get, but the next Get or Peek returns the same message again.
  virtual bool Peek(Message *message, int wait_ms = 0);

  // The queue takes the payload: it is deleted when the message is discarded; once dispatched,
  // the handler owns it.
  virtual void Post(MessageHandler *handler, uint32_t id = 0, MessageData *data = nullptr,
                    bool time_sensitive = false);
  virtual void PostDelayed(int delay_ms, MessageHandler *handler, uint32_t id = 0,
                           MessageData *data = nullptr);
  // `trigger_time` is a talk_base::Time value.
  virtual void PostAt(uint32_t trigger_time, MessageHandler *handler, uint32_t id = 0,
                      MessageData *data = nullptr);

  // Removes the messages that match (a null handler matches every handler, kAnyMessageId every
  // id), sends to this thread included. With `removed` the messages are appended to it and their
  // payloads left alone; without it posted payloads are deleted. A blocked sender whose message
  // is removed is released without the handler having run; its payload stays the sender's.
  virtual void Clear(MessageHandler *handler, uint32_t id = kAnyMessageId,
                     MessageList *removed = nullptr);

  virtual void Dispatch(Message *message);
  // Runs the sends made to this queue's thread; nothing on a plain queue.
  virtual void ReceiveSends();
  // Milliseconds until a message is due: 0 when one is ready, kForever when none is waiting.
  virtual int GetDelay();

  // Deletes `doomed` on this queue's thread, when the queue gets to it.
  template <class T> void Dispose(T *doomed) {
    if (doomed)
      Post(nullptr, kDisposeMessageId, new DisposeData<T>(doomed));
  }

  SocketServer *socketserver() const { return socket_server_; }

  sigslot::signal0<> SignalQueueDestroyed;

protected:
  // Emits SignalQueueDestroyed once. Derived queues call it first thing in their destructors, so
  // that nobody posts into an object whose destruction has begun.
  void AnnounceDestruction();

  // A synchronous send waiting for this queue's thread. `source` is the sender's own queue,
  // `ready` the sender's flag, both guarded by this queue's lock.
  struct PendingSend {
    const MessageQueue *source;
    Message message;
    bool *ready;
  };

  // Runs, outside the lock, the pending sends from `source` (null: from anyone), oldest first.
  void RunPendingSends(const MessageQueue *source);
  // Queues a send unless the queue is quitting or its loop has ended; false when refused.
  bool AddPendingSend(const PendingSend &send);
  // True while the caller that got `ready` back from AddPendingSend must go on waiting.
  bool IsSendPending(const bool *ready);
  // Refuses further sends (the thread's loop is over) and releases those still waiting, or
  // accepts sends again.
  void SetLoopEnded(bool ended);

private:
  friend class MessageQueueManager;
  bool destruction_announced_ = false;

  struct DelayedMessage {
    uint32_t trigger_time;
    uint32_t sequence;
    Message message;
  };
  // Heap order: the entry that comes due first is on top, equal times by posting order. Times
  // compare by their wrap-around difference so that the order holds across the 32-bit wrap.
  static bool ComesDueAfter(const DelayedMessage &a, const DelayedMessage &b);

  // Moves the messages that match into `removed` (when given) or `doomed` (whose payloads the
  // caller deletes outside every lock), and releases matching senders.
  void ExtractMessages(MessageHandler *handler, uint32_t id, MessageList *removed,
                       MessageList *doomed);
  static void DeletePayloads(MessageList *messages);
  // With the lock held: moves the delayed messages due at `now` to the ready list and returns
  // the time to the next one (kForever when none is left).
  int MoveDueMessagesLocked(uint32_t now);
  // With the lock held: frees the sender of a pending send.
  static void ReleaseSenderLocked(const PendingSend &send);

  std::unique_ptr<SocketServer> owned_socket_server_;
  SocketServer *socket_server_;

  std::mutex mutex_;
  std::atomic<bool> quitting_{false};
  bool loop_ended_ = false;
  bool peek_kept_ = false;
  Message peeked_;
  std::deque<Message> ready_;
  std::vector<DelayedMessage> delayed_;
  uint32_t next_sequence_ = 0;
  std::list<PendingSend> pending_sends_;
};

} // namespace talk_base

#endif // BASE_MESSAGE_QUEUE_H_
