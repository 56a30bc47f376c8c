#include "base/buffered_read_adapter.h"

#include <algorithm>
#include <cstring>

#include "base/socket_error.h"

namespace talk_base {

BufferedReadAdapter::BufferedReadAdapter(AsyncSocket *socket)
    : AsyncSocketAdapter(socket), buffer_(new char[kBufferSize]), data_length_(0),
      buffering_(false) {}

BufferedReadAdapter::~BufferedReadAdapter() = default;

int BufferedReadAdapter::Send(const void *data, size_t length) {
  if (buffering_) {
    socket_->SetError(kSocketErrorWouldBlock);
    return -1;
  }
  return AsyncSocketAdapter::Send(data, length);
}

int BufferedReadAdapter::Recv(void *buffer, size_t length) {
  if (buffering_) {
    socket_->SetError(kSocketErrorWouldBlock);
    return -1;
  }
  const size_t held = std::min(length, data_length_);
  if (held != 0) {
    std::memcpy(buffer, buffer_.get(), held);
    data_length_ -= held;
    std::memmove(buffer_.get(), buffer_.get() + held, data_length_);
  }
  const int result = AsyncSocketAdapter::Recv(static_cast<char *>(buffer) + held, length - held);
  if (result < 0)
    return held != 0 ? static_cast<int>(held) : result;
  return static_cast<int>(held) + result;
}

void BufferedReadAdapter::FinishHandshake() {
  const bool leftover = data_length_ != 0;
  SetBuffering(false);
  // The connect slot may delete this adapter.
  const auto alive = lifetime_.Watch();
  SignalConnectEvent(this);
  if (leftover && *alive)
    SignalReadEvent(this);
}

void BufferedReadAdapter::OnReadEvent(AsyncSocket *socket) {
  if (!buffering_) {
    AsyncSocketAdapter::OnReadEvent(socket);
    return;
  }
  // A handshake that leaves a full buffer unconsumed is broken; its bytes are dropped.
  if (data_length_ >= kBufferSize)
    data_length_ = 0;
  const int result = socket_->Recv(buffer_.get() + data_length_, kBufferSize - data_length_);
  if (result < 0)
    return;
  data_length_ += static_cast<size_t>(result);
  ProcessBufferedInput(buffer_.get(), &data_length_);
}

} // namespace talk_base
