// The base of the handshake adapters: while buffering, incoming bytes go to the handshake
// (ProcessBufferedInput) instead of the user, who can neither read nor write. Bytes the handshake
// leaves over belong to the tunnelled stream and reach the user's first Recv. Lives on the
// thread of the wrapped socket.
#ifndef BASE_BUFFERED_READ_ADAPTER_H_
#define BASE_BUFFERED_READ_ADAPTER_H_

#include <cstddef>
#include <memory>

#include "base/async_socket_adapter.h"
#include "base/lifetime_token.h"

namespace talk_base {

class BufferedReadAdapter : public AsyncSocketAdapter {
public:
  static constexpr size_t kBufferSize = 1024;

  explicit BufferedReadAdapter(AsyncSocket *socket);
  ~BufferedReadAdapter() override;

  // While buffering, Send and Recv fail with would-block set on the wrapped socket.
  int Send(const void *data, size_t length) override;
  int Recv(void *buffer, size_t length) override;

protected:
  void SetBuffering(bool on) { buffering_ = on; }

  // Ends the handshake: stops buffering, signals the connection and, when the handshake left
  // bytes of the tunnelled stream behind, a read so that the user collects them first.
  void FinishHandshake();

  // Consumes handshake bytes from the front of `data` and leaves in `*length` the count of
  // bytes not consumed, moved to the front.
  virtual void ProcessBufferedInput(char *data, size_t *length) = 0;

  void OnReadEvent(AsyncSocket *socket) override;

private:
  std::unique_ptr<char[]> buffer_;
  size_t data_length_;
  bool buffering_;
  LifetimeToken lifetime_;
};

} // namespace talk_base

#endif // BASE_BUFFERED_READ_ADAPTER_H_
