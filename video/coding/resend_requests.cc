#include "video/coding/resend_requests.h"

namespace webrtc {

void ResendRequests::Asked(const uint16_t *numbers, int32_t count, int64_t now_ms) {
  for (int32_t i = 0; i < count; ++i)
    asks_[numbers[i] % asks_.size()] = {true, numbers[i], now_ms};
}

bool ResendRequests::Answered(uint16_t number, int64_t now_ms) {
  Ask &ask = asks_[number % asks_.size()];
  const bool answered = ask.valid && ask.number == number && now_ms - ask.at_ms <= kRememberedMs;
  if (ask.number == number)
    ask.valid = false;
  return answered;
}

void ResendRequests::Clear() { asks_ = {}; }

} // namespace webrtc
