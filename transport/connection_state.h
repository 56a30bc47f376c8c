// The link state of a peer's audio or video path as the transport reports it. A plain value.
#ifndef TRANSPORT_CONNECTION_STATE_H_
#define TRANSPORT_CONNECTION_STATE_H_

#include <cstdint>

namespace voip {

enum ConnectionState : int32_t {
  // Not connected: the channel is not writable or does not exist.
  kConnectionStateInitial = 1,
  kConnectionStateUdp = 2,
  // Direct over "tcp" or "ssltcp".
  kConnectionStateTcp = 3,
  kConnectionStateRelayed = 4,
};

} // namespace voip

#endif // TRANSPORT_CONNECTION_STATE_H_
