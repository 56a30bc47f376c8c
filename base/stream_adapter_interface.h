// A stream that passes every operation to the stream it wraps and re-announces that stream's
// events as its own. Same thread as the wrapped stream.
#ifndef BASE_STREAM_ADAPTER_INTERFACE_H_
#define BASE_STREAM_ADAPTER_INTERFACE_H_

#include "base/sigslot.h"
#include "base/stream_interface.h"

namespace talk_base {

class StreamAdapterInterface : public StreamInterface, public sigslot::has_slots {
public:
  // With `owned` the adapter deletes `stream` when it is destroyed (unless detached first).
  explicit StreamAdapterInterface(StreamInterface *stream, bool owned = true);
  StreamAdapterInterface(const StreamAdapterInterface &) = delete;
  StreamAdapterInterface &operator=(const StreamAdapterInterface &) = delete;
  ~StreamAdapterInterface() override;

  // Without a wrapped stream (after Detach) the adapter is closed: reads and writes answer end
  // of stream and the queries false.
  StreamState GetState() const override;
  StreamResult Read(void *buffer, size_t length, size_t *read, int *error) override;
  StreamResult Write(const void *data, size_t length, size_t *written, int *error) override;
  void Close() override;
  bool Seek(size_t position) override;
  bool Tell(size_t *position) const override;
  bool GetSize(size_t *size) const override;
  bool GetReadable(size_t *size) const override;
  bool ReservedQuery() const override;
  bool Reserve(size_t size) override;

  // Hands the wrapped stream to the caller, who then owns it; the adapter forgets it.
  StreamInterface *Detach();

protected:
  // Re-emits the wrapped stream's event with this adapter as the source.
  virtual void OnEvent(StreamInterface *stream, int events, int error);

  StreamInterface *stream() const { return stream_; }

private:
  StreamInterface *stream_;
  bool owned_;
};

} // namespace talk_base

#endif // BASE_STREAM_ADAPTER_INTERFACE_H_
