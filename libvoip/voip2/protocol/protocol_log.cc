/*
 * One process-wide atomic counts refusals, so threads can log and read the total without a lock;
 * it never resets.
 */
#include "libvoip/voip2/protocol/protocol_log.h"

#include <atomic>
#include <cstdio>

namespace voip2 {
namespace {

std::atomic<uint64_t> refusal_count{0};

} // namespace

void LogProtocolRefusal(const std::string &what) {
  ++refusal_count;
  std::fprintf(stderr, "[ProtocolLog] refused: %s\n", what.c_str());
}

uint64_t ProtocolRefusalCount() { return refusal_count.load(); }

} // namespace voip2
