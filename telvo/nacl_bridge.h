// The channel between page and plugin: frames messages as [kind, seq, payload text], hands the
// page's messages to its listener and posts the plugin's through the main instance it serves,
// keeping them in order while it serves none; a reply goes to the instance that made the call.
// Page messages arrive on the main thread; sends may come from any thread.
#ifndef TELVO_NACL_BRIDGE_H_
#define TELVO_NACL_BRIDGE_H_

#include <cstdint>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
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

  // The bridge serves the instance from now on (in place of any before it) and delivers every
  // queued message to it, in order, before anything sent later.
  void AttachInstance(Page *instance);
  // The instance goes: no reply reaches it any more, and if the bridge served it, messages
  // wait for the next instance attached. True when the bridge served it.
  bool DetachInstance(Page *instance);

  // A page message that reached a main instance, `from`; main thread. Replies to a call go
  // to `from`, while it is attached.
  void HandleMessage(const pp::Var &value, Page *from);
  // The same for a string's text.
  void HandleText(const std::string &text, Page *from);

  // The envelope's text: [kind, seq, the payload's text].
  static std::string Frame(const nlohmann::json &payload, int32_t seq, MessageKind kind);
  // Reads an envelope's kind, seq and payload text; false, with the reason, when it is none.
  static bool ReadEnvelope(const nlohmann::json &envelope, int32_t *kind, int32_t *seq,
                           std::string *payload, std::string *error);

private:
  void Reply(const nlohmann::json &payload, int32_t seq, Page *caller);

  int32_t seq_ = 0;
  NaclBridgeListener *listener_ = nullptr;
  Page *instance_ = nullptr;
  // Every main instance attached and not gone: those a reply may reach.
  std::set<Page *> callers_;
  std::deque<std::string> queue_;
  std::mutex queueMutex_; // guards instance_, callers_, queue_ and every post
  std::mutex seqMutex_;
};

#endif // TELVO_NACL_BRIDGE_H_
