#include "telvo/nacl_bridge.h"

#include <cstdint>

#include "platform/pepper/var.h"
#include "telvo/json_fields.h"
#include "telvo/log.h"

namespace {

constexpr int32_t kLastSeq = 0x10000;
constexpr size_t kMaxLoggedCommand = 64;

// A whole number within [low, high]: kinds and sequence numbers are never narrowed or rounded
// into range.
bool WholeNumber(const nlohmann::json &value, int64_t low, int64_t high, int64_t *number) {
  if (!value.is_number_integer())
    return false;
  if (value.is_number_unsigned()) {
    const uint64_t whole = value.get<uint64_t>();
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

void NaclBridge::Send(const nlohmann::json &payload, int32_t seq, MessageKind kind) {
  // Invalid UTF-8 in either layer is replaced, never thrown.
  const std::string text = telvo::ToCompactText(
      nlohmann::json::array({static_cast<int32_t>(kind), seq, telvo::ToCompactText(payload)}));
  std::lock_guard<std::mutex> hold(queueMutex_);
  if (instance_)
    instance_->PostToPage(text);
  else
    queue_.push_back(text);
}

void NaclBridge::AttachInstance(Page *instance) {
  std::lock_guard<std::mutex> hold(queueMutex_);
  instance_ = instance;
  while (instance_ && !queue_.empty()) {
    instance_->PostToPage(queue_.front());
    queue_.pop_front();
  }
}

void NaclBridge::DetachInstance() {
  std::lock_guard<std::mutex> hold(queueMutex_);
  instance_ = nullptr;
}

void NaclBridge::HandleMessage(const pp::Var &value) {
  if (!value.is_string()) {
    TELVO_ERROR("message is expected to be string");
    return;
  }
  HandleText(value.AsString());
}

void NaclBridge::HandleText(const std::string &text) {
  if (!listener_) {
    TELVO_ERROR("message received but no listener set");
    return;
  }
  int64_t kind = 0;
  int64_t seq = 0;
  std::string payload_text;
  {
    nlohmann::json envelope;
    std::string error;
    if (!telvo::ParsePageJson(text, &envelope, &error)) {
      TELVO_ERROR("json payload parser error: %s (%zu bytes)", error.c_str(), text.size());
      return;
    }
    if (!envelope.is_array() || envelope.size() != 3)
      error = "the envelope is not an array of three elements";
    else if (!envelope[2].is_string())
      error = "the envelope's payload is not a string";
    else if (!WholeNumber(envelope[0], INT32_MIN, INT32_MAX, &kind))
      error = "the envelope's kind is not a 32-bit integer";
    else if (!WholeNumber(envelope[1], 0, INT32_MAX, &seq))
      error = "the envelope's sequence number is not an integer from 0 to 2^31-1";
    if (!error.empty()) {
      TELVO_ERROR("json payload parser error: %s (%zu bytes)", error.c_str(), text.size());
      return;
    }
    payload_text = envelope[2].get<std::string>();
  }

  // A call whose payload is refused is still answered: the page waits for its seq.
  const auto refuse_payload = [&](const std::string &error) {
    if (kind == kCall)
      Reply({{"error", error}}, static_cast<int32_t>(seq));
  };
  nlohmann::json data;
  std::string error;
  if (!telvo::ParsePageJson(payload_text, &data, &error)) {
    TELVO_ERROR("json data parse error: %s (kind %d, seq %d, %zu bytes)", error.c_str(),
                static_cast<int>(kind), static_cast<int>(seq), text.size());
    refuse_payload("the payload is not JSON: " + error);
    return;
  }
  if (!data.is_object()) {
    TELVO_ERROR("data is expected to be object");
    refuse_payload("the payload is not an object");
    return;
  }
  // Never the payload: "voip_data" bodies carry the peers' ICE credentials and ZRTP hashes.
  TELVO_LOG("page message: kind %d, seq %d, command %s, %zu bytes", static_cast<int>(kind),
            static_cast<int>(seq), CommandForLog(data).c_str(), text.size());

  switch (kind) {
  case kMessage:
    listener_->OnMessage(data, false, ReplyFunction());
    break;
  case kCall:
    listener_->OnMessage(data, true, [this, seq](const nlohmann::json &reply) {
      Reply(reply, static_cast<int32_t>(seq));
    });
    break;
  case kReply:
    listener_->OnReply(data, static_cast<int32_t>(seq));
    break;
  default:
    TELVO_ERROR("unknown payload type %d", static_cast<int>(kind));
  }
}

void NaclBridge::Reply(const nlohmann::json &payload, int32_t seq) { Send(payload, seq, kReply); }
