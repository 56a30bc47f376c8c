#include "libvoip/voip2/peer_id.h"

namespace voip2 {

namespace {
const char kPstnMarker[] = "@pstn";
const char kGroupChatMarker[] = "@chat.gorsa";
} // namespace

const char kMaskPeerId[] = "@Lumo";

bool IsMaskPeer(const std::string &peer_id) { return peer_id == kMaskPeerId; }

bool IsPstnPeer(const std::string &peer_id) {
  return peer_id.find(kPstnMarker) != std::string::npos;
}

bool IsGroupChatPeer(const std::string &peer_id) {
  return peer_id.find(kGroupChatMarker) != std::string::npos;
}

std::string PstnNumber(const std::string &peer_id) {
  return peer_id.substr(0, peer_id.find(kPstnMarker));
}

bool IsEarlyMediaPacket(const unsigned char *data, size_t length) {
  if (length < 2)
    return true;
  const int payload_type = data[1] & 0x7F;
  return payload_type < 64 || payload_type > 95 || payload_type == 69;
}

} // namespace voip2
