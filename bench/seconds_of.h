// Wall-clock time of one piece of work, for benchmarks that weigh our code against a reference
// timed in the same loop.
#ifndef BENCH_SECONDS_OF_H_
#define BENCH_SECONDS_OF_H_

#include <chrono>

template <typename Work> double SecondsOf(Work work) {
  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

#endif // BENCH_SECONDS_OF_H_
