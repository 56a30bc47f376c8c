#include "video/coding/render_pull_step.h"

#include <optional>

#include "base/clock.h"

namespace webrtc {
namespace {

constexpr int32_t kLongestWaitMs = 100;
constexpr uint32_t kUnusedLimit = 100;

} // namespace

bool RunRenderPullStep(const RenderPullContext &context) {
  const int32_t wait = *context.wait_ms < kLongestWaitMs ? *context.wait_ms : kLongestWaitMs;
  if (context.wake_event->Wait(static_cast<uint32_t>(wait < 0 ? 0 : wait)) == kEventError)
    return true;

  CriticalSectionScoped main(context.main_lock);
  if (!*context.running)
    return false;
  const uint32_t now_ms = static_cast<uint32_t>(talk_base::ClockTimeMillis());
  int32_t offset_ms = 0;
  std::optional<int32_t> time_base_ms;
  if (context.callback->GetRenderOffset(&offset_ms))
    time_base_ms = offset_ms;
  uint32_t next_wake_ms = 0;
  VideoFrame *frame = nullptr;
  int32_t delay = 0;
  {
    CriticalSectionScoped store(context.store_lock);
    delay = context.store->SetRenderDelay(time_base_ms);
  }
  context.callback->SetBufferDelay(delay);
  {
    CriticalSectionScoped store(context.store_lock);
    frame = context.store->FrameToRender(&next_wake_ms, kUnusedLimit, now_ms);
  }
  if (frame != nullptr) {
    context.callback->RenderFrame(frame);
    CriticalSectionScoped store(context.store_lock);
    context.store->ReturnFrame(frame);
  }
  const int32_t until_next = static_cast<int32_t>(next_wake_ms - now_ms);
  *context.wait_ms = until_next > 0 ? until_next : 0;
  return true;
}

} // namespace webrtc
