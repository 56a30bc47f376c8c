// The datagram interface through which the transport sends all its packets, over UDP or over a
// length-framed TCP connection. Results follow base/socket.h: byte count or 0, or -1 with the
// error kept by the socket. Lives on the thread of the socket server beneath it; the signals are
// emitted there, and a received packet is valid only during its signal.
#ifndef BASE_ASYNC_PACKET_SOCKET_H_
#define BASE_ASYNC_PACKET_SOCKET_H_

#include <cstddef>

#include "base/sigslot.h"
#include "base/socket.h"
#include "base/socket_address.h"

namespace talk_base {

class AsyncPacketSocket : public sigslot::has_slots {
public:
  enum State {
    PACKET_CLOSED = 0,
    PACKET_BINDING = 1,
    PACKET_BOUND = 2,
    PACKET_CONNECTING = 3,
    PACKET_CONNECTED = 4,
  };

  AsyncPacketSocket() = default;
  ~AsyncPacketSocket() override = default;
  AsyncPacketSocket(const AsyncPacketSocket &) = delete;
  AsyncPacketSocket &operator=(const AsyncPacketSocket &) = delete;

  virtual SocketAddress GetLocalAddress() const = 0;
  virtual SocketAddress GetRemoteAddress() const = 0;
  virtual int Send(const void *data, size_t length) = 0;
  virtual int SendTo(const void *data, size_t length, const SocketAddress &address) = 0;
  virtual int Close() = 0;
  virtual State GetState() const = 0;
  virtual int GetOption(Socket::Option option, int *value) = 0;
  virtual int SetOption(Socket::Option option, int value) = 0;
  virtual int GetError() const = 0;
  virtual void SetError(int error) = 0;

  // One whole packet and the address it came from.
  sigslot::signal4<AsyncPacketSocket *, const char *, size_t, const SocketAddress &>
      SignalReadPacket;
  sigslot::signal2<AsyncPacketSocket *, const SocketAddress &> SignalAddressReady;
  // A TCP client socket connected.
  sigslot::signal1<AsyncPacketSocket *> SignalConnect;
  // A TCP socket closed; the error is 0 for an orderly close.
  sigslot::signal2<AsyncPacketSocket *, int> SignalClose;
  // A listening TCP socket accepted a connection; the receiver owns the new socket.
  sigslot::signal2<AsyncPacketSocket *, AsyncPacketSocket *> SignalNewConnection;
};

} // namespace talk_base

#endif // BASE_ASYNC_PACKET_SOCKET_H_
