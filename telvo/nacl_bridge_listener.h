// Receives the page's messages from the bridge, on the main thread.
#ifndef TELVO_NACL_BRIDGE_LISTENER_H_
#define TELVO_NACL_BRIDGE_LISTENER_H_

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>

class NaclBridgeListener {
public:
  using ReplyFunction = std::function<void(const nlohmann::json &)>;

  // data is an object; reply is empty unless expects_reply.
  virtual void OnMessage(const nlohmann::json &data, bool expects_reply,
                         const ReplyFunction &reply) = 0;
  virtual void OnReply(const nlohmann::json &data, int32_t seq) = 0;

protected:
  virtual ~NaclBridgeListener() = default;
};

#endif // TELVO_NACL_BRIDGE_LISTENER_H_
