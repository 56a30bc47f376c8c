// An asynchronous socket read and written as a stream: the socket's events become the stream's
// SignalEvent, and blocking socket errors become the result block. Owns its socket. Lives on the
// thread of the socket's server.
#ifndef BASE_SOCKET_STREAM_H_
#define BASE_SOCKET_STREAM_H_

#include <memory>

#include "base/async_socket.h"
#include "base/sigslot.h"
#include "base/stream_interface.h"

namespace talk_base {

class SocketStream : public StreamInterface, public sigslot::has_slots {
public:
  // Takes ownership of `socket`, which may be null.
  explicit SocketStream(AsyncSocket *socket);
  ~SocketStream() override;
  SocketStream(const SocketStream &) = delete;
  SocketStream &operator=(const SocketStream &) = delete;

  // Deletes the socket held before and takes ownership of `socket`.
  void Attach(AsyncSocket *socket);

  // Connecting is opening, connected is open, anything else (or no socket) closed.
  StreamState GetState() const override;
  // A socket error that a later event lifts gives block; any other gives error with the code.
  StreamResult Read(void *buffer, size_t length, size_t *read, int *error) override;
  StreamResult Write(const void *data, size_t length, size_t *written, int *error) override;
  void Close() override;

private:
  StreamResult Result(int count, size_t *out_count, int *error) const;

  void OnConnectEvent(AsyncSocket *socket);
  void OnReadEvent(AsyncSocket *socket);
  void OnWriteEvent(AsyncSocket *socket);
  void OnCloseEvent(AsyncSocket *socket, int error);

  std::unique_ptr<AsyncSocket> socket_;
};

} // namespace talk_base

#endif // BASE_SOCKET_STREAM_H_
