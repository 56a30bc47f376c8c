// A process clock that stands still until the test moves it. Advancing it wakes every message
// queue so that delayed messages come due without real waiting. Any thread may read it; one test
// thread moves it.
#ifndef TESTING_FAKE_CLOCK_H_
#define TESTING_FAKE_CLOCK_H_

#include <atomic>
#include <cstdint>

#include "base/clock.h"

namespace talk_base {

class FakeClock : public ClockInterface {
public:
  // Starts away from 0, which some callers read as "no time".
  static constexpr int64_t kDefaultStartMillis = 1000000;

  explicit FakeClock(int64_t start_millis = kDefaultStartMillis);

  int64_t TimeNanos() const override;

  // Time only moves forward.
  void SetTimeMillis(int64_t millis);
  void AdvanceTimeMillis(int64_t millis);

private:
  std::atomic<int64_t> nanos_;
};

// Installs itself as the process clock for its lifetime.
class ScopedFakeClock : public FakeClock {
public:
  explicit ScopedFakeClock(int64_t start_millis = kDefaultStartMillis);
  ~ScopedFakeClock() override;

  ScopedFakeClock(const ScopedFakeClock &) = delete;
  ScopedFakeClock &operator=(const ScopedFakeClock &) = delete;

private:
  ClockInterface *previous_;
};

} // namespace talk_base

#endif // TESTING_FAKE_CLOCK_H_
