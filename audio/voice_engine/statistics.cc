/*
 * Keeps the last error code and the initialised flag behind one lock, which each access takes for
 * itself. A new error overwrites the previous one, and reading it does not clear it.
 */
#include "audio/voice_engine/statistics.h"

namespace webrtc {
namespace voe {

Statistics::Statistics() : lock_(CriticalSectionWrapper::CreateCriticalSection()) {}

int32_t Statistics::SetLastError(int32_t error) {
  CriticalSectionScoped lock(lock_.get());
  last_error_ = error;
  return 0;
}

int32_t Statistics::SetLastError(int32_t error, TraceLevel /*level*/, const char * /*text*/) {
  // Takes no lock here, as the overload it calls does.
  return SetLastError(error);
}

int32_t Statistics::LastError() const {
  CriticalSectionScoped lock(lock_.get());
  return last_error_;
}

int32_t Statistics::SetInitialized() {
  CriticalSectionScoped lock(lock_.get());
  initialized_ = true;
  return 0;
}

int32_t Statistics::SetUnInitialized() {
  CriticalSectionScoped lock(lock_.get());
  initialized_ = false;
  return 0;
}

bool Statistics::Initialized() const {
  CriticalSectionScoped lock(lock_.get());
  return initialized_;
}

} // namespace voe
} // namespace webrtc
