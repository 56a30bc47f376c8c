#include "base/socket_dispatcher.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <atomic>

#include "base/physical_socket_server.h"

namespace talk_base {
namespace {

// Shared by every server, so an id names one socket process-wide; 0 is never handed out.
std::atomic<int> g_next_socket_id{0};

int NextSocketId() {
  int id;
  do {
    id = ++g_next_socket_id;
  } while (id == 0);
  return id;
}

} // namespace

SocketDispatcher::SocketDispatcher(PhysicalSocketServer *server)
    : PhysicalSocket(server), id_(0), close_pending_(false), close_error_(0) {}

SocketDispatcher::SocketDispatcher(PhysicalSocketServer *server, int fd)
    : PhysicalSocket(server, fd), id_(0), close_pending_(false), close_error_(0) {
  if (fd_ >= 0 && !Initialize())
    Close();
}

SocketDispatcher::~SocketDispatcher() { SocketDispatcher::Close(); }

bool SocketDispatcher::Initialize() {
  const int flags = fcntl(fd_, F_GETFL);
  const int result = flags < 0 ? flags : fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  UpdateLastError(result);
  if (result < 0)
    return false;
  server_->Add(this);
  id_ = NextSocketId();
  return true;
}

bool SocketDispatcher::Create(int type) {
  if (!PhysicalSocket::Create(type))
    return false;
  return Initialize();
}

int SocketDispatcher::Close() {
  if (fd_ < 0)
    return 0;
  id_ = 0;
  close_pending_ = false;
  server_->Remove(this);
  return PhysicalSocket::Close();
}

uint32_t SocketDispatcher::GetRequestedEvents() {
  // Once the peer has closed, only the data still to be read matters: asking for more would
  // make the wait return at once, over and over, until the close is signalled.
  return close_pending_ ? enabled_events_ & DE_READ : enabled_events_;
}

void SocketDispatcher::OnPreEvent(uint32_t flags) {
  if (flags & DE_CONNECT)
    state_ = CS_CONNECTED;
}

void SocketDispatcher::OnEvent(uint32_t flags, int error) {
  // A slot may close, re-create or delete this socket; what follows is then skipped.
  const int id = id_;
  const auto alive = lifetime_.Watch();
  const auto unchanged = [&] { return *alive && id_ == id; };
  if (flags & DE_READ) {
    enabled_events_ &= ~DE_READ;
    SignalReadEvent(this);
  }
  if ((flags & DE_WRITE) && unchanged()) {
    enabled_events_ &= ~DE_WRITE;
    SignalWriteEvent(this);
  }
  if ((flags & DE_CONNECT) && unchanged()) {
    enabled_events_ &= ~DE_CONNECT;
    SignalConnectEvent(this);
  }
  if ((flags & DE_ACCEPT) && unchanged()) {
    enabled_events_ &= ~DE_ACCEPT;
    SignalReadEvent(this);
  }
  if ((flags & DE_CLOSE) && unchanged()) {
    close_pending_ = true;
    close_error_ = error;
  }
}

bool SocketDispatcher::CheckSignalClose() {
  if (!close_pending_)
    return false;
  char byte;
  if (recv(fd_, &byte, 1, MSG_PEEK) > 0)
    return false;
  state_ = CS_CLOSED;
  close_pending_ = false;
  // Nothing is left to wait for on this connection; the descriptor stays until Close.
  enabled_events_ = 0;
  const int error = close_error_;
  SignalCloseEvent(this, error);
  return true;
}

} // namespace talk_base
