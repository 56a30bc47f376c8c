#include "base/stream_interface.h"

#include <cstring>
#include <memory>

namespace talk_base {

void StreamInterface::PostEvent(MessageQueue *queue, int events, int error) {
  queue->Post(this, kStreamEventMessageId, new StreamEventData(events, error));
}

void StreamInterface::OnMessage(Message *message) {
  if (message->message_id != kStreamEventMessageId)
    return;
  std::unique_ptr<MessageData> payload(message->pdata);
  message->pdata = nullptr;
  auto *event = dynamic_cast<StreamEventData *>(payload.get());
  if (event != nullptr)
    SignalEvent(this, event->events, event->error);
}

const void *StreamInterface::ReadView(size_t *length) {
  if (length != nullptr)
    *length = 0;
  return nullptr;
}

void StreamInterface::ConsumeRead(size_t) {}

void *StreamInterface::WriteView(size_t *length) {
  if (length != nullptr)
    *length = 0;
  return nullptr;
}

void StreamInterface::ConsumeWrite(size_t) {}

bool StreamInterface::Seek(size_t) { return false; }

bool StreamInterface::Tell(size_t *) const { return false; }

bool StreamInterface::GetSize(size_t *) const { return false; }

bool StreamInterface::GetReadable(size_t *) const { return false; }

bool StreamInterface::ReservedQuery() const { return false; }

bool StreamInterface::Reserve(size_t) { return true; }

StreamResult StreamInterface::ReadLine(std::string *line) {
  line->clear();
  StreamResult result = SR_SUCCESS;
  for (;;) {
    char byte;
    result = Read(&byte, 1, nullptr, nullptr);
    if (result != SR_SUCCESS || byte == '\n')
      break;
    line->push_back(byte);
  }
  return line->empty() ? result : SR_SUCCESS;
}

StreamResult StreamInterface::WriteAll(const void *data, size_t length, size_t *written,
                                       int *error) {
  const char *bytes = static_cast<const char *>(data);
  size_t done = 0;
  StreamResult result = SR_SUCCESS;
  while (done < length) {
    size_t count = 0;
    result = Write(bytes + done, length - done, &count, error);
    if (result != SR_SUCCESS)
      break;
    done += count;
  }
  if (written != nullptr)
    *written = done;
  return result;
}

StreamResult Flow(StreamInterface *source, char *buffer, size_t buffer_length,
                  StreamInterface *sink, size_t *data_length) {
  if (buffer_length == 0)
    return SR_ERROR;
  size_t held = data_length != nullptr ? *data_length : 0;
  bool source_ended = false;
  do {
    while (held < buffer_length && !source_ended) {
      size_t count = 0;
      StreamResult result = source->Read(buffer + held, buffer_length - held, &count, nullptr);
      if (result == SR_EOS) {
        source_ended = true;
      } else if (result != SR_SUCCESS) {
        if (data_length != nullptr)
          *data_length = held;
        return result;
      } else {
        held += count;
      }
    }
    size_t drained = 0;
    while (drained < held) {
      size_t count = 0;
      StreamResult result = sink->Write(buffer + drained, held - drained, &count, nullptr);
      if (result != SR_SUCCESS) {
        if (drained > 0)
          std::memmove(buffer, buffer + drained, held - drained);
        if (data_length != nullptr)
          *data_length = held - drained;
        return result;
      }
      drained += count;
    }
    held = 0;
  } while (!source_ended);
  if (data_length != nullptr)
    *data_length = 0;
  return SR_SUCCESS;
}

} // namespace talk_base
