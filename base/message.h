// The record every message queue carries, the base of its payloads and the disposal payload.
// Messages are copied by value and may cross threads; a payload belongs to whoever the
// ownership rules below name.
#ifndef BASE_MESSAGE_H_
#define BASE_MESSAGE_H_

#include <cstdint>
#include <list>

namespace talk_base {

class MessageHandler;

// Reserved ids: the first matches every id when messages are removed, the second marks a
// disposal message (never returned by a queue's Get).
constexpr uint32_t kAnyMessageId = 0xFFFFFFFF;
constexpr uint32_t kDisposeMessageId = 0xFFFFFFFE;

// A posted payload is heap-allocated and deleted by its handler after dispatch; a sent payload
// lives on the sender's stack and is never deleted by the receiver. A queue deletes the payloads
// of posted messages it discards.
class MessageData {
public:
  MessageData() = default;
  MessageData(const MessageData &) = default;
  MessageData &operator=(const MessageData &) = default;
  virtual ~MessageData() = default;
};

struct Message {
  MessageHandler *phandler = nullptr;
  uint32_t message_id = 0;
  MessageData *pdata = nullptr;
  // Posting time + 150 ms for a time-sensitive post, else 0. Carried along; it does not change
  // the order or the delivery.
  uint32_t ts_sensitive = 0;
};

using MessageList = std::list<Message>;

// Owns one object and deletes it with the payload: the carrier of MessageQueue::Dispose, so
// that the object dies on the queue's thread.
template <class T> class DisposeData : public MessageData {
public:
  explicit DisposeData(T *data) : data_(data) {}
  DisposeData(const DisposeData &) = delete;
  DisposeData &operator=(const DisposeData &) = delete;
  ~DisposeData() override { delete data_; }

private:
  T *data_;
};

} // namespace talk_base

#endif // BASE_MESSAGE_H_
