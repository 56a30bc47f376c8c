// A packet socket over a stream socket (plain or an adapter stack), which it owns. Each packet
// travels as a 16-bit big-endian length followed by that many bytes. A listening socket turns
// each accepted connection into a new AsyncTCPSocket. Reads and signals run on the wrapped
// socket's thread; `Send` holds the output lock while it touches the pending frame.
#ifndef BASE_ASYNC_TCP_SOCKET_H_
#define BASE_ASYNC_TCP_SOCKET_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "base/async_packet_socket.h"
#include "base/async_socket.h"
#include "base/lifetime_token.h"

namespace talk_base {

class AsyncTCPSocket : public AsyncPacketSocket {
public:
  static constexpr size_t kMaxPacketSize = 0xFFFF;
  static constexpr size_t kHeaderSize = 2;
  // The largest frame (65537 bytes) always fits, so a frame that never completes cannot
  // overflow the input buffer.
  static constexpr size_t kBufferSize = 65538;

  // Takes ownership of `socket`; a listening socket starts listening at once.
  AsyncTCPSocket(AsyncSocket *socket, bool listening);
  ~AsyncTCPSocket() override;

  SocketAddress GetLocalAddress() const override;
  SocketAddress GetRemoteAddress() const override;
  // Fails with 10040 above kMaxPacketSize. Only one frame is pending at a time, and nothing
  // tells the caller when it may send again, so a packet that cannot be taken whole is refused
  // with would-block (10035) and counted: the caller treats it as lost, as with UDP.
  int Send(const void *data, size_t length) override;
  // Only to the connected peer; any other address fails with 10057.
  int SendTo(const void *data, size_t length, const SocketAddress &address) override;
  int Close() override;
  State GetState() const override;
  int GetOption(Socket::Option option, int *value) override;
  int SetOption(Socket::Option option, int value) override;
  int GetError() const override;
  void SetError(int error) override;

  // Packets `Send` refused since construction.
  uint64_t dropped_packets() const { return dropped_packets_; }

protected:
  // Signals every whole frame at the front of `data` and leaves the incomplete rest (at most one
  // frame) at the front, its size in `*length`.
  virtual void ProcessInput(char *data, size_t *length);

private:
  // Writes as much of the pending frame as the socket takes; with `drop`, a frame of which
  // nothing could be written is discarded. Returns the bytes written or the failed result.
  // Called with `output_lock_` held.
  int FlushLocked(bool drop);
  int RefuseLocked(int error);
  void AcceptConnection();

  void OnConnectEvent(AsyncSocket *socket);
  void OnReadEvent(AsyncSocket *socket);
  void OnWriteEvent(AsyncSocket *socket);
  void OnCloseEvent(AsyncSocket *socket, int error);

  std::unique_ptr<AsyncSocket> socket_;
  const bool listening_;
  std::unique_ptr<char[]> in_buffer_;
  size_t in_length_;
  std::mutex output_lock_;
  std::unique_ptr<char[]> out_buffer_;
  size_t out_length_;
  std::atomic<uint64_t> dropped_packets_;
  LifetimeToken lifetime_;
};

} // namespace talk_base

#endif // BASE_ASYNC_TCP_SOCKET_H_
