// The byte source and sink of the runtime: every read and write answers at once with a result
// (block rather than wait), and readiness changes are announced through SignalEvent. A stream
// and its signal live on the one thread that drives its source.
#ifndef BASE_STREAM_INTERFACE_H_
#define BASE_STREAM_INTERFACE_H_

#include <cstddef>
#include <string>

#include "base/message_handler.h"
#include "base/message_queue.h"
#include "base/sigslot.h"

namespace talk_base {

enum StreamState { SS_CLOSED = 0, SS_OPENING = 1, SS_OPEN = 2 };

enum StreamResult { SR_ERROR = 0, SR_SUCCESS = 1, SR_BLOCK = 2, SR_EOS = 3 };

enum StreamEvent { SE_OPEN = 1, SE_READ = 2, SE_WRITE = 4, SE_CLOSE = 8 };

// The message id under which a queued event reaches OnMessage.
constexpr uint32_t kStreamEventMessageId = 0xF1F1;

// The payload of a queued stream event.
struct StreamEventData : public MessageData {
  StreamEventData(int events, int error) : events(events), error(error) {}
  int events;
  int error;
};

class StreamInterface : public MessageHandler {
public:
  StreamInterface() = default;
  ~StreamInterface() override = default;

  // Queues SignalEvent(this, events, error) for the thread that runs `queue`.
  void PostEvent(MessageQueue *queue, int events, int error);
  // Emits SignalEvent for a queued event and deletes its payload; other ids are ignored.
  void OnMessage(Message *message) override;

  // Every out-pointer may be null; a null pointer is simply not written.
  virtual StreamState GetState() const = 0;
  virtual StreamResult Read(void *buffer, size_t length, size_t *read, int *error) = 0;
  virtual StreamResult Write(const void *data, size_t length, size_t *written, int *error) = 0;
  virtual void Close() = 0;

  // Direct views of readable bytes and writable room; null when the stream has none.
  virtual const void *ReadView(size_t *length);
  virtual void ConsumeRead(size_t used);
  virtual void *WriteView(size_t *length);
  virtual void ConsumeWrite(size_t used);

  virtual bool Seek(size_t position);
  virtual bool Tell(size_t *position) const;
  virtual bool GetSize(size_t *size) const;
  // Bytes left before the end.
  virtual bool GetReadable(size_t *size) const;
  virtual bool ReservedQuery() const;
  virtual bool Reserve(size_t size);

  // One line without its line feed (a carriage return stays). A non-empty line is a success
  // whatever ended it; the next call reports the end, block or error.
  StreamResult ReadLine(std::string *line);
  // Writes until all bytes are taken or a write does not succeed.
  StreamResult WriteAll(const void *data, size_t length, size_t *written, int *error);

  // (stream, events, error): events are StreamEvent flags; error is the reason of a close.
  sigslot::signal3<StreamInterface *, int, int> SignalEvent;
};

// Copies `source` into `sink` through the caller's buffer, which may already hold
// `*data_length` bytes at its front. On block or error the bytes not yet written stay at the
// front of the buffer and their count in `*data_length`, so that a later call loses nothing.
// An empty buffer is an error.
StreamResult Flow(StreamInterface *source, char *buffer, size_t buffer_length,
                  StreamInterface *sink, size_t *data_length);

} // namespace talk_base

#endif // BASE_STREAM_INTERFACE_H_
