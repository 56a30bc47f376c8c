// The voice engine's error record: the last error code of any sub-interface and whether the
// engine is initialised. Any thread; its lock is always taken innermost.
#ifndef AUDIO_VOICE_ENGINE_STATISTICS_H_
#define AUDIO_VOICE_ENGINE_STATISTICS_H_

#include <cstdint>
#include <memory>

#include "base/critical_section_wrapper.h"

namespace webrtc {

enum TraceLevel {
  kTraceWarning = 2,
  kTraceError = 4,
  kTraceCritical = 8,
  kTraceInfo = 4096,
};

namespace voe {

class Statistics {
public:
  Statistics();
  ~Statistics() = default;
  Statistics(const Statistics &) = delete;
  Statistics &operator=(const Statistics &) = delete;

  // The severity and text serve diagnostics only and are kept nowhere. Each returns 0.
  int32_t SetLastError(int32_t error);
  int32_t SetLastError(int32_t error, TraceLevel level, const char *text);
  int32_t LastError() const;

  int32_t SetInitialized();
  int32_t SetUnInitialized();
  bool Initialized() const;

private:
  const std::unique_ptr<CriticalSectionWrapper> lock_;
  int32_t last_error_ = 0;
  bool initialized_ = false;
};

} // namespace voe
} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_STATISTICS_H_
