/*
 * Carries JSON between the page and the listener in envelopes of kind, sequence number and payload
 * text. Outgoing messages go through Frame and Send, which posts to the attached page or queues
 * until AttachInstance flushes. Incoming text passes ReadEnvelope, then a second parse for the
 * payload, and is dispatched by kind. A reply goes to the page that made the call, provided it is
 * still in callers_. queueMutex_ guards the attached page, the queue and callers_; seqMutex_
 * guards just the counter.
 */
#include "telvo/nacl_bridge.h"

#include <cstdint>

#include "platform/pepper/var.h"
#include "telvo/json_fields.h"
#include "telvo/log.h"

namespace {

// The highest number NextSeq gives out: after 65536 comes 0.
constexpr int32_t kLastSeq = 0x10000;
constexpr size_t kMaxLoggedCommand = 64;

// A whole number within [low, high]: kinds and sequence numbers are never narrowed or rounded
// into range.
bool WholeNumber(const nlohmann::json &value, int64_t low, int64_t high, int64_t *number) {
  // A float is refused even when it is whole, so 5.0 fails where 5 passes.
  if (!value.is_number_integer())
    return false;
  if (value.is_number_unsigned()) {
    const uint64_t whole = value.get<uint64_t>();
    // Larger values do not fit int64_t and could turn negative in the cast, so they are refused
    // first.
    if (whole > static_cast<uint64_t>(INT64_MAX))
      return false;
    *number = static_cast<int64_t>(whole);
  } else {
    *number = value.get<int64_t>();
  }
  return *number >= low && *number <= high;
}

// The command's name as the log shows it: a string, shortened.
std::string CommandForLog(const nlohmann::json &data) {
  const auto command = data.find("command");
  if (command == data.end())
    return "(none)";
  if (!command->is_string())
    return "(not a text)";
  return command->get_ref<const std::string &>().substr(0, kMaxLoggedCommand);
}

} // namespace

void NaclBridge::SetListener(NaclBridgeListener *listener) { listener_ = listener; }

int32_t NaclBridge::NextSeq() {
  std::lock_guard<std::mutex> hold(seqMutex_);
  if (++seq_ > kLastSeq)
    seq_ = 0;
  return seq_;
}

void NaclBridge::PostMessage(const nlohmann::json &payload) { Send(payload, NextSeq(), kMessage); }

void NaclBridge::CallPage(const nlohmann::json &payload) { Send(payload, NextSeq(), kCall); }

// The payload is encoded twice: {"a":1} with seq 7 becomes [kind,7,"{\"a\":1}"], so the receiver
// has to parse the third element again.
std::string NaclBridge::Frame(const nlohmann::json &payload, int32_t seq, MessageKind kind) {
  // Invalid UTF-8 in either layer is replaced, never thrown.
  return telvo::ToCompactText(
      nlohmann::json::array({static_cast<int32_t>(kind), seq, telvo::ToCompactText(payload)}));
}

void NaclBridge::Send(const nlohmann::json &payload, int32_t seq, MessageKind kind) {
  const std::string text = Frame(payload, seq, kind);
  // Held while posting too, so a new message cannot overtake the queue that AttachInstance is
  // flushing. The mutex is not recursive: PostToPage must not come back into Send.
  std::lock_guard<std::mutex> hold(queueMutex_);
  if (instance_)
    instance_->PostToPage(text);
  else
    queue_.push_back(text);
}

void NaclBridge::AttachInstance(Page *instance) {
  std::lock_guard<std::mutex> hold(queueMutex_);
  instance_ = instance;
  // An earlier page stays in callers_ when another takes its place, so its open calls can still be
  // answered.
  if (instance)
    callers_.insert(instance);
  while (instance_ && !queue_.empty()) {
    instance_->PostToPage(queue_.front());
    queue_.pop_front();
  }
}

bool NaclBridge::DetachInstance(Page *instance) {
  std::lock_guard<std::mutex> hold(queueMutex_);
  // Done before the test below, so a page that is no longer the attached one also stops getting
  // replies.
  callers_.erase(instance);
  if (instance_ != instance)
    return false;
  instance_ = nullptr;
  return true;
}

void NaclBridge::HandleMessage(const pp::Var &value, Page *from) {
  if (!value.is_string()) {
    TELVO_ERROR("message is expected to be string");
    return;
  }
  HandleText(value.AsString(), from);
}

bool NaclBridge::ReadEnvelope(const nlohmann::json &envelope, int32_t *kind, int32_t *seq,
                              std::string *payload, std::string *error) {
  int64_t whole_kind = 0;
  int64_t whole_seq = 0;
  const char *problem = nullptr;
  // The shape is tested first, as the later branches index the array.
  if (!envelope.is_array() || envelope.size() != 3)
    problem = "the envelope is not an array of three elements";
  else if (!envelope[2].is_string())
    problem = "the envelope's payload is not a string";
  else if (!WholeNumber(envelope[0], INT32_MIN, INT32_MAX, &whole_kind))
    problem = "the envelope's kind is not a 32-bit integer";
  else if (!WholeNumber(envelope[1], 0, INT32_MAX, &whole_seq))
    problem = "the envelope's sequence number is not an integer from 0 to 2^31-1";
  if (problem) {
    *error = problem;
    return false;
  }
  *kind = static_cast<int32_t>(whole_kind);
  *seq = static_cast<int32_t>(whole_seq);
  *payload = envelope[2].get<std::string>();
  return true;
}

void NaclBridge::HandleText(const std::string &text, Page *from) {
  // Without a listener even a call gets no answer.
  if (!listener_) {
    TELVO_ERROR("message received but no listener set");
    return;
  }
  int32_t kind = 0;
  int32_t seq = 0;
  std::string payload_text;
  {
    nlohmann::json envelope;
    std::string error;
    // An envelope that cannot be read gets no reply, as there is no seq that could be relied on to
    // address one.
    if (!telvo::ParsePageJson(text, &envelope, &error) ||
        !ReadEnvelope(envelope, &kind, &seq, &payload_text, &error)) {
      TELVO_ERROR("json payload parser error: %s (%zu bytes)", error.c_str(), text.size());
      return;
    }
  }

  // A call whose payload is refused is still answered: the page waits for its seq.
  const auto refuse_payload = [&](const std::string &error) {
    // Just a call is answered; a plain message or a reply with a bad payload is merely logged.
    if (kind == kCall)
      Reply({{"error", error}}, seq, from);
  };
  nlohmann::json data;
  std::string error;
  if (!telvo::ParsePageJson(payload_text, &data, &error)) {
    TELVO_ERROR("json data parse error: %s (kind %d, seq %d, %zu bytes)", error.c_str(), kind, seq,
                text.size());
    refuse_payload("the payload is not JSON: " + error);
    return;
  }
  if (!data.is_object()) {
    TELVO_ERROR("data is expected to be object");
    refuse_payload("the payload is not an object");
    return;
  }
  // Never the payload: "voip_data" bodies carry the peers' ICE credentials and ZRTP hashes.
  TELVO_LOG("page message: kind %d, seq %d, command %s, %zu bytes", kind, seq,
            CommandForLog(data).c_str(), text.size());

  switch (kind) {
  case kMessage:
    listener_->OnMessage(data, false, ReplyFunction());
    break;
  case kCall:
    // Captures seq and from by value, so the answer reaches the calling page even if another has
    // been attached since.
    listener_->OnMessage(
        data, true, [this, seq, from](const nlohmann::json &reply) { Reply(reply, seq, from); });
    break;
  case kReply:
    listener_->OnReply(data, seq);
    break;
  default:
    TELVO_ERROR("unknown payload type %d", kind);
  }
}

void NaclBridge::Reply(const nlohmann::json &payload, int32_t seq, Page *caller) {
  const std::string text = Frame(payload, seq, kReply);
  {
    std::lock_guard<std::mutex> hold(queueMutex_);
    // The pointer may belong to a page that is gone, so it is looked up by value and used just
    // when found. The lock keeps DetachInstance from removing the page between the lookup and the
    // post.
    if (callers_.count(caller) != 0) {
      caller->PostToPage(text);
      return;
    }
  }
  TELVO_ERROR("reply to the call of seq %d dropped: the instance that made it is gone", seq);
}
