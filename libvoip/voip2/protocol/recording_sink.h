// Test double of the writers' sink: keeps every posted message.
#ifndef LIBVOIP_VOIP2_PROTOCOL_RECORDING_SINK_H_
#define LIBVOIP_VOIP2_PROTOCOL_RECORDING_SINK_H_

#include <string>
#include <vector>

#include "libvoip/voip2/protocol/voip_connection_int.h"

namespace voip2 {

// Stands in for the engine, so a test can drive a writer and then look at what it posted.
class RecordingSink : public VoipConnectionInt {
public:
  struct Message {
    std::string account;
    std::string peer;
    std::string session;
    VoipOutgoingMsg kind;
    std::string bytes;
    bool final_message;
  };

  void PostVoipMsg(const std::string &account_id, const std::string &peer_id,
                   const std::string &session_id, VoipOutgoingMsg kind, const uint8_t *data,
                   size_t length, bool flush) override {
    // The bytes are copied into a string of the given length, because the pointer refers to the
    // writer's temporary text, which is gone once the call ends.
    messages.push_back({account_id, peer_id, session_id, kind,
                        std::string(reinterpret_cast<const char *>(data), length), flush});
  }

  // In posting order; nothing here clears it.
  std::vector<Message> messages;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_RECORDING_SINK_H_
