// The process-wide list of message queues, through which a handler that goes away removes its
// messages from every queue. Any thread; its lock is always taken before a queue's lock.
#ifndef BASE_MESSAGE_QUEUE_MANAGER_H_
#define BASE_MESSAGE_QUEUE_MANAGER_H_

#include <mutex>
#include <vector>

namespace talk_base {

class MessageHandler;
class MessageQueue;

class MessageQueueManager {
public:
  // Created on first use and kept for the life of the process, so that queues and handlers
  // destroyed during exit still find it.
  static MessageQueueManager *Instance();

  void Add(MessageQueue *queue);
  void Remove(MessageQueue *queue);
  // Removes every message for `handler` from every queue, deletes the payloads of posted ones
  // and releases the senders blocked on it.
  void Clear(MessageHandler *handler);
  // Makes every queue look at its delayed messages again (the test clock moved).
  void WakeUpAll();

  MessageQueueManager(const MessageQueueManager &) = delete;
  MessageQueueManager &operator=(const MessageQueueManager &) = delete;

private:
  MessageQueueManager() = default;

  std::mutex mutex_;
  std::vector<MessageQueue *> queues_;
};

} // namespace talk_base

#endif // BASE_MESSAGE_QUEUE_MANAGER_H_
