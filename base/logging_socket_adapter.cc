#include "base/logging_socket_adapter.h"

namespace talk_base {

LoggingSocketAdapter::LoggingSocketAdapter(AsyncSocket *socket, int level, const std::string &label,
                                           bool raw_mode)
    : AsyncSocketAdapter(socket), level_(level), label_("[" + label + "]"), raw_mode_(raw_mode) {}

int LoggingSocketAdapter::Send(const void *data, size_t length) {
  const int result = AsyncSocketAdapter::Send(data, length);
  Log(kOutput, data, result);
  return result;
}

int LoggingSocketAdapter::SendTo(const void *data, size_t length, const SocketAddress &address) {
  const int result = AsyncSocketAdapter::SendTo(data, length, address);
  Log(kOutput, data, result);
  return result;
}

int LoggingSocketAdapter::Recv(void *buffer, size_t length) {
  const int result = AsyncSocketAdapter::Recv(buffer, length);
  Log(kInput, buffer, result);
  return result;
}

int LoggingSocketAdapter::RecvFrom(void *buffer, size_t length, SocketAddress *address) {
  const int result = AsyncSocketAdapter::RecvFrom(buffer, length, address);
  Log(kInput, buffer, result);
  return result;
}

int LoggingSocketAdapter::Close() {
  FlushBoth();
  return AsyncSocketAdapter::Close();
}

void LoggingSocketAdapter::LogTraffic(int, const std::string &, Direction, const char *, size_t,
                                      bool) {}

void LoggingSocketAdapter::OnCloseEvent(AsyncSocket *socket, int error) {
  FlushBoth();
  AsyncSocketAdapter::OnCloseEvent(socket, error);
}

void LoggingSocketAdapter::Log(Direction direction, const void *data, int result) {
  if (result > 0)
    LogTraffic(level_, label_, direction, static_cast<const char *>(data),
               static_cast<size_t>(result), raw_mode_);
}

void LoggingSocketAdapter::FlushBoth() {
  LogTraffic(level_, label_, kInput, nullptr, 0, raw_mode_);
  LogTraffic(level_, label_, kOutput, nullptr, 0, raw_mode_);
}

} // namespace talk_base
