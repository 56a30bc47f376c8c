/*
 * Tracks queues by raw pointer under one mutex; their constructors add them and their destructors
 * remove them. Clear and WakeUpAll hold that mutex for the whole walk, so a queue being destroyed
 * blocks in Remove until they are done with it.
 */
#include "base/message_queue_manager.h"

#include <algorithm>

#include "base/message_queue.h"

namespace talk_base {

MessageQueueManager *MessageQueueManager::Instance() {
  static MessageQueueManager *const instance = new MessageQueueManager();
  return instance;
}

void MessageQueueManager::Add(MessageQueue *queue) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::find(queues_.begin(), queues_.end(), queue) == queues_.end())
    queues_.push_back(queue);
}

void MessageQueueManager::Remove(MessageQueue *queue) {
  std::lock_guard<std::mutex> lock(mutex_);
  queues_.erase(std::remove(queues_.begin(), queues_.end(), queue), queues_.end());
}

void MessageQueueManager::Clear(MessageHandler *handler) {
  MessageList doomed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // All queues fill one `doomed` list, so that deletion can wait until the walk is over.
    for (MessageQueue *queue : queues_)
      queue->ExtractMessages(handler, kAnyMessageId, nullptr, &doomed);
  }
  // Outside every lock: a payload's destructor may destroy handlers or queues itself.
  MessageQueue::DeletePayloads(&doomed);
}

void MessageQueueManager::WakeUpAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (MessageQueue *queue : queues_)
    queue->socketserver()->WakeUp();
}

} // namespace talk_base
