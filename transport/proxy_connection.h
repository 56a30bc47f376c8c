// A connection that sends through its port (UDP, STUN and TURN ports). Port's thread.
#ifndef TRANSPORT_PROXY_CONNECTION_H_
#define TRANSPORT_PROXY_CONNECTION_H_

#include "transport/connection.h"

namespace cricket {

class ProxyConnection : public Connection {
public:
  ProxyConnection(Port *port, size_t local_candidate_index, const Candidate &remote_candidate);

  // -1 with would-block while the path is not writable.
  int Send(const void *data, size_t size) override;
  int GetError() override { return error_; }

private:
  int error_ = 0;
};

} // namespace cricket

#endif // TRANSPORT_PROXY_CONNECTION_H_
