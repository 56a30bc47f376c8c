// Counts the signals of the asynchronous sockets it watches and keeps the last source and close
// error, so that tests can wait for an event and check who reported it. Test thread only.
#ifndef TESTING_SOCKET_EVENT_RECORDER_H_
#define TESTING_SOCKET_EVENT_RECORDER_H_

#include "base/async_socket.h"
#include "base/sigslot.h"

namespace talk_base {

class SocketEventRecorder : public sigslot::has_slots {
public:
  void Watch(AsyncSocket *socket) {
    socket->SignalReadEvent.connect(this, &SocketEventRecorder::OnRead);
    socket->SignalWriteEvent.connect(this, &SocketEventRecorder::OnWrite);
    socket->SignalConnectEvent.connect(this, &SocketEventRecorder::OnConnect);
    socket->SignalCloseEvent.connect(this, &SocketEventRecorder::OnClose);
  }

  int reads = 0;
  int writes = 0;
  int connects = 0;
  int closes = 0;
  int close_error = -1;
  AsyncSocket *last_source = nullptr;

private:
  void OnRead(AsyncSocket *socket) {
    ++reads;
    last_source = socket;
  }
  void OnWrite(AsyncSocket *socket) {
    ++writes;
    last_source = socket;
  }
  void OnConnect(AsyncSocket *socket) {
    ++connects;
    last_source = socket;
  }
  void OnClose(AsyncSocket *socket, int error) {
    ++closes;
    close_error = error;
    last_source = socket;
  }
};

} // namespace talk_base

#endif // TESTING_SOCKET_EVENT_RECORDER_H_
