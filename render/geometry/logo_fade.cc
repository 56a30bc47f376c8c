#include "render/geometry/logo_fade.h"

#include "base/tick_time.h"

namespace webrtc {
namespace {

uint32_t Now() { return static_cast<uint32_t>(TickTime::MillisecondTimestamp()); }

} // namespace

int32_t LogoFade::Elapsed() const { return static_cast<int32_t>(Now() - fade_start_); }

bool LogoFade::Update(bool wanted) {
  if (wanted == shown_) {
    return shown_ || fading_;
  }
  shown_ = wanted;
  const bool was_running = fading_ && Elapsed() < kFadeMs;
  const uint32_t now = Now();
  // Reversing a running fade: the new one starts as far from its end as the old one had come.
  fade_start_ = was_running ? 2 * now - fade_start_ - static_cast<uint32_t>(kFadeMs) : now;
  fading_ = true;
  return was_running;
}

void LogoFade::Reset() {
  shown_ = false;
  fading_ = false;
}

uint32_t LogoFade::AlphaPercent() {
  if (!fading_) {
    return 100;
  }
  const int32_t elapsed = Elapsed();
  uint32_t progress = 100;
  if (elapsed < kFadeMs) {
    progress = elapsed > 0 ? static_cast<uint32_t>(elapsed * 100 / kFadeMs) : 0;
  } else {
    fading_ = false;
  }
  return shown_ ? progress : 100 - progress;
}

} // namespace webrtc
