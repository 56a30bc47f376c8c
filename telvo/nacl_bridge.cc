#include "telvo/nacl_bridge.h"

#include <stdexcept>

#include "platform/pepper/var.h"
#include "telvo/json_fields.h"
#include "telvo/log.h"

namespace {

constexpr int32_t kLastSeq = 0x10000;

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
  TELVO_LOG("%s", text.c_str());

  int32_t kind = 0;
  int32_t seq = 0;
  std::string payload_text;
  try {
    const nlohmann::json envelope = nlohmann::json::parse(text);
    if (!envelope.is_array() || envelope.size() != 3)
      throw std::invalid_argument("the envelope is not an array of three elements");
    if (!envelope[0].is_number_integer() || !envelope[1].is_number_integer() ||
        !envelope[2].is_string())
      throw std::invalid_argument("the envelope holds [integer, integer, string]");
    kind = envelope[0].get<int32_t>();
    seq = envelope[1].get<int32_t>();
    payload_text = envelope[2].get<std::string>();
  } catch (const std::exception &error) {
    TELVO_ERROR("json payload parser error: %s", error.what());
    return;
  }

  nlohmann::json data;
  try {
    data = nlohmann::json::parse(payload_text);
  } catch (const std::exception &error) {
    TELVO_ERROR("json data parse error: %s", error.what());
    return;
  }
  if (!data.is_object()) {
    TELVO_ERROR("data is expected to be object");
    return;
  }

  switch (kind) {
  case kMessage:
    listener_->OnMessage(data, false, ReplyFunction());
    break;
  case kCall:
    listener_->OnMessage(data, true,
                         [this, seq](const nlohmann::json &reply) { Reply(reply, seq); });
    break;
  case kReply:
    listener_->OnReply(data, seq);
    break;
  default:
    TELVO_ERROR("unknown payload type %d", kind);
  }
}

void NaclBridge::Reply(const nlohmann::json &payload, int32_t seq) { Send(payload, seq, kReply); }
