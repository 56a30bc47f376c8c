#include "transport/proxy_connection.h"

#include "base/socket_error.h"
#include "transport/port.h"

namespace cricket {

ProxyConnection::ProxyConnection(Port *port, size_t local_candidate_index,
                                 const Candidate &remote_candidate)
    : Connection(port, local_candidate_index, remote_candidate) {}

int ProxyConnection::Send(const void *data, size_t size) {
  if (!writable()) {
    error_ = talk_base::kSocketErrorWouldBlock;
    return -1;
  }
  const int sent = port()->SendTo(data, size, remote_candidate().address(), true);
  if (sent <= 0)
    error_ = port()->GetError();
  return sent;
}

} // namespace cricket
