// The receiver of messages: every message for the object goes through OnMessage, on the thread of
// the queue that carried it. Destroying a handler removes the messages still addressed to it from
// every queue of the process.
#ifndef BASE_MESSAGE_HANDLER_H_
#define BASE_MESSAGE_HANDLER_H_

#include "base/message.h"

namespace talk_base {

class MessageHandler {
public:
  MessageHandler() = default;
  MessageHandler(const MessageHandler &) = delete;
  MessageHandler &operator=(const MessageHandler &) = delete;
  // Pending posted and delayed messages are dropped with their payloads; a sender blocked on
  // this handler is released without the handler having run.
  virtual ~MessageHandler();

  virtual void OnMessage(Message *message) = 0;
};

} // namespace talk_base

#endif // BASE_MESSAGE_HANDLER_H_
