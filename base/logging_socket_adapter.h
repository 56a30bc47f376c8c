// A pass-through adapter that shows every byte sent and received to a logging hook, and flushes
// both directions when the connection closes. It changes no data, result or event. The hook
// records nothing by default; a subclass decides where traffic goes. Lives on the thread of the
// wrapped socket.
#ifndef BASE_LOGGING_SOCKET_ADAPTER_H_
#define BASE_LOGGING_SOCKET_ADAPTER_H_

#include <cstddef>
#include <string>

#include "base/async_socket_adapter.h"

namespace talk_base {

class LoggingSocketAdapter : public AsyncSocketAdapter {
public:
  enum Direction { kInput, kOutput };

  // Takes ownership of `socket`; the label is shown as "[label]".
  LoggingSocketAdapter(AsyncSocket *socket, int level, const std::string &label, bool raw_mode);

  int Send(const void *data, size_t length) override;
  int SendTo(const void *data, size_t length, const SocketAddress &address) override;
  int Recv(void *buffer, size_t length) override;
  int RecvFrom(void *buffer, size_t length, SocketAddress *address) override;
  int Close() override;

  const std::string &label() const { return label_; }

protected:
  // Bytes that crossed in `direction`; a null `data` asks to flush what the hook holds back.
  virtual void LogTraffic(int level, const std::string &label, Direction direction,
                          const char *data, size_t length, bool raw_mode);

  void OnCloseEvent(AsyncSocket *socket, int error) override;

private:
  void Log(Direction direction, const void *data, int result);
  void FlushBoth();

  int level_;
  std::string label_;
  bool raw_mode_;
};

} // namespace talk_base

#endif // BASE_LOGGING_SOCKET_ADAPTER_H_
