// The channel between page and plugin: frames messages as [kind, seq, payload text], hands the
// page's messages to its listener and posts the plugin's through the attached main instance,
// keeping them in order while none is attached. Page messages arrive on the main thread; sends
// may come from any thread.
#ifndef TELVO_NACL_BRIDGE_H_
#define TELVO_NACL_BRIDGE_H_

#include <cstdint>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "telvo/nacl_bridge_listener.h"

namespace pp {
class Var;
} // namespace pp

enum MessageKind : int32_t { kMessage = 0, kCall = 1, kReply = 2 };

class NaclBridge {
public:
  using ReplyFunction = NaclBridgeListener::ReplyFunction;

  // Where the bridge posts: the main instance (a seam for tests).
  class Page {
  public:
    virtual void PostToPage(const std::string &text) = 0;

  protected:
    virtual ~Page() = default;
  };

  NaclBridge() = default;

  void SetListener(NaclBridgeListener *listener);
  // 1, 2, ... 65536, then 0 again.
  int32_t NextSeq();

  void PostMessage(const nlohmann::json &payload);
  void CallPage(const nlohmann::json &payload);
  void Send(const nlohmann::json &payload, int32_t seq, MessageKind kind);

  // Delivers every queued message, in order, before anything sent later.
  void AttachInstance(Page *instance);
  void DetachInstance();

  // A page message that reached the main instance; main thread.
  void HandleMessage(const pp::Var &value);
  // The same for a string's text.
  void HandleText(const std::string &text);

private:
  void Reply(const nlohmann::json &payload, int32_t seq);

  int32_t seq_ = 0;
  NaclBridgeListener *listener_ = nullptr;
  Page *instance_ = nullptr;
  std::deque<std::string> queue_;
  std::mutex queueMutex_;
  std::mutex seqMutex_;
};

#endif // TELVO_NACL_BRIDGE_H_
