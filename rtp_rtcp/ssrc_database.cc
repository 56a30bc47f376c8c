/*
 * Keeps one process-wide instance alive while references are out, and draws random SSRCs until one
 * is neither reserved nor in use.
 */
#include "rtp_rtcp/ssrc_database.h"

namespace webrtc {
namespace {

std::mutex &InstanceLock() {
  // Built on first use, so a caller running during static initialization still finds a constructed
  // mutex.
  static std::mutex lock;
  return lock;
}
SSRCDatabase *instance = nullptr;
int references = 0;

uint32_t Seed() {
  std::random_device device;
  return device();
}

} // namespace

SSRCDatabase *SSRCDatabase::GetSSRCDatabase() {
  std::lock_guard<std::mutex> guard(InstanceLock());
  if (references++ == 0)
    instance = new SSRCDatabase();
  return instance;
}

void SSRCDatabase::ReturnSSRCDatabase() {
  std::lock_guard<std::mutex> guard(InstanceLock());
  // A surplus return is ignored: a negative count would make the next GetSSRCDatabase skip
  // creation and return null.
  if (references == 0)
    return;
  if (--references == 0) {
    delete instance;
    instance = nullptr;
  }
}

SSRCDatabase::SSRCDatabase() : generator_(Seed()) {}

uint32_t SSRCDatabase::CreateSSRC() {
  std::lock_guard<std::mutex> guard(lock_);
  for (;;) {
    const uint32_t ssrc = static_cast<uint32_t>(generator_());
    if (ssrc == 0 || ssrc == 0xFFFFFFFFu || in_use_.count(ssrc))
      continue;
    in_use_.insert(ssrc);
    return ssrc;
  }
}

void SSRCDatabase::ReturnSSRC(uint32_t ssrc) {
  std::lock_guard<std::mutex> guard(lock_);
  in_use_.erase(ssrc);
}

} // namespace webrtc
