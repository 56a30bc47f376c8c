// The socket server a queue creates for itself when it is given none. Any thread.
#ifndef BASE_DEFAULT_SOCKET_SERVER_H_
#define BASE_DEFAULT_SOCKET_SERVER_H_

#include <memory>

#include "base/socket_server.h"

namespace talk_base {

std::unique_ptr<SocketServer> CreateDefaultSocketServer();

} // namespace talk_base

#endif // BASE_DEFAULT_SOCKET_SERVER_H_
