/*
 * Purges a dying handler's pending messages from every registered queue.
 */
#include "base/message_handler.h"

#include "base/message_queue_manager.h"

namespace talk_base {

MessageHandler::~MessageHandler() { MessageQueueManager::Instance()->Clear(this); }

} // namespace talk_base
