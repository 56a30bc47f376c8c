#include "transport/turn_entry.h"

#include <memory>

#include "base/byte_buffer.h"
#include "base/random.h"
#include "transport/turn_message.h"
#include "transport/turn_port.h"
#include "transport/turn_requests.h"

namespace cricket {

TurnEntry::TurnEntry(TurnPort *port, uint16_t channel, const talk_base::SocketAddress &peer)
    : port_(port), channel_(channel), peer_(peer) {
  SendCreatePermissionRequest(0);
}

void TurnEntry::SendCreatePermissionRequest(int delay_ms) {
  if (permission_request_out_)
    return;
  permission_request_out_ = true;
  port_->requests()->SendDelayed(new TurnCreatePermissionRequest(port_, this), delay_ms);
}

void TurnEntry::OnChannelBindFailed() {
  state_ = STATE_BINDING;
  SendCreatePermissionRequest(0);
  SendChannelBindRequest(TurnPort::kChannelRebindMs);
}

void TurnEntry::SendChannelBindRequest(int delay_ms) {
  port_->requests()->SendDelayed(new TurnChannelBindRequest(port_, this), delay_ms);
}

int TurnEntry::Send(const void *data, size_t size, bool payload) {
  talk_base::ByteBuffer buffer;
  if (state_ == STATE_BOUND) {
    buffer.WriteUInt16(channel_);
    buffer.WriteUInt16(static_cast<uint16_t>(size));
    buffer.WriteBytes(static_cast<const char *>(data), size);
  } else {
    TurnMessage message;
    message.SetType(TURN_SEND_INDICATION);
    message.SetTransactionId(talk_base::CreateRandomString(kStunTransactionIdLength));
    message.AddAttribute(
        std::make_unique<StunUInt32Attribute>(STUN_ATTR_SYSTEM_MARKER, kStunSystemMarker));
    message.AddAttribute(
        std::make_unique<StunXorAddressAttribute>(STUN_ATTR_XOR_PEER_ADDRESS, peer_));
    message.AddAttribute(std::make_unique<StunByteStringAttribute>(
        STUN_ATTR_DATA, static_cast<const char *>(data), size));
    message.Write(&buffer);
    // Only media starts a channel; the connection's own pings never do.
    if (state_ == STATE_UNBOUND && payload) {
      SendChannelBindRequest(0);
      state_ = STATE_BINDING;
    }
  }
  return port_->SendToServer(buffer.Data(), buffer.Length());
}

} // namespace cricket
