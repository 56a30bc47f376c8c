#include "render/geometry/focus_pulse.h"

#include <cstddef>

#include "base/tick_time.h"

namespace webrtc {

float FocusPulse::Scale(const std::vector<float> &table) {
  const auto now = static_cast<uint32_t>(TickTime::MillisecondTimestamp());
  if (!started_) {
    started_ = true;
    start_ = now;
  }
  if (table.empty()) {
    return 1;
  }
  const uint64_t entry = static_cast<uint64_t>(now - start_) * kEntriesPerSecond / 1000;
  return table[static_cast<size_t>(entry % table.size())];
}

} // namespace webrtc
