#include "testing/tcp_test_server.h"

namespace talk_base {

TcpTestServer::TcpTestServer(SocketFactory *factory)
    : listener_(factory->CreateAsyncSocket(SocketFactory::kStream)) {
  listener_->Bind(SocketAddress("127.0.0.1", 0));
  listener_->Listen(8);
  listener_->SignalReadEvent.connect(this, &TcpTestServer::OnAccept);
}

void TcpTestServer::OnAccept(AsyncSocket *listener) {
  AsyncSocket *socket = listener->Accept(nullptr);
  if (!socket)
    return;
  auto connection = std::make_unique<Connection>();
  connection->socket.reset(socket);
  socket->SignalReadEvent.connect(this, &TcpTestServer::OnRead);
  connections_.push_back(std::move(connection));
}

void TcpTestServer::OnRead(AsyncSocket *socket) {
  for (auto &connection : connections_) {
    if (connection->socket.get() != socket)
      continue;
    char buffer[4096];
    const int count = socket->Recv(buffer, sizeof(buffer));
    if (count <= 0)
      return;
    const std::string fresh(buffer, static_cast<size_t>(count));
    connection->in += fresh;
    // Without a handler the server echoes what just arrived.
    const std::string answer = handler_ ? handler_(connection->in) : fresh;
    if (!answer.empty()) {
      socket->Send(answer.data(), answer.size());
      if (close_after_answer_)
        socket->Close();
    }
    return;
  }
}

} // namespace talk_base
