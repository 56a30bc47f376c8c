// One peer reached through a TURN port: its permission, its channel number and whether the
// channel is bound; sends the peer's payload as Send indications or, once bound, as ChannelData.
// Owned by its port; network thread.
#ifndef TRANSPORT_TURN_ENTRY_H_
#define TRANSPORT_TURN_ENTRY_H_

#include <cstddef>
#include <cstdint>

#include "base/sigslot.h"
#include "base/socket_address.h"

namespace cricket {

class TurnPort;

class TurnEntry : public sigslot::has_slots {
public:
  enum BindState { STATE_UNBOUND = 0, STATE_BINDING = 1, STATE_BOUND = 2 };

  // Asks for the peer's permission at once.
  TurnEntry(TurnPort *port, uint16_t channel, const talk_base::SocketAddress &peer);

  TurnPort *port() const { return port_; }
  uint16_t channel() const { return channel_; }
  const talk_base::SocketAddress &address() const { return peer_; }
  BindState state() const { return state_; }
  void set_state(BindState state) { state_ = state; }

  // Nothing while a permission request is already out or planned.
  void SendCreatePermissionRequest(int delay_ms);
  void OnPermissionRequestDone() { permission_request_out_ = false; }
  // A failed (re)bind: back to indications, the permission kept alive again, and the bind
  // tried again at the next renewal.
  void OnChannelBindFailed();
  void SendChannelBindRequest(int delay_ms);
  // The socket's result, -1 without socket.
  int Send(const void *data, size_t size, bool payload);

  sigslot::signal1<TurnEntry *> SignalDestroyed;

private:
  TurnPort *port_;
  uint16_t channel_;
  talk_base::SocketAddress peer_;
  BindState state_ = STATE_UNBOUND;
  bool permission_request_out_ = false;
};

} // namespace cricket

#endif // TRANSPORT_TURN_ENTRY_H_
