/*
 * Keeps one client version text for the whole process behind a mutex, next to fixed build
 * identifiers.
 */
#include "libvoip/voip2/version.h"

#include <mutex>

#include "libvoip/voip2/voip2.h"

namespace voip2 {
namespace {

// Created on first use, so it also works during static initialization.
std::mutex &ClientVersionLock() {
  static std::mutex lock;
  return lock;
}

std::string &ClientVersionText() {
  static std::string text;
  return text;
}

} // namespace

const char *GetLibraryBuildString() {
  return "voip win32 release version:0.0.0.0 date:Dec 15 2018 01:44:05";
}

unsigned GetLibraryBuildNumber() { return 3847; }

std::string GetClientVersion() {
  // The returned copy is made before the lock is released.
  std::lock_guard<std::mutex> hold(ClientVersionLock());
  return ClientVersionText();
}

void SetClientVersion(const std::string &version) {
  std::lock_guard<std::mutex> hold(ClientVersionLock());
  ClientVersionText() = version;
}

} // namespace voip2
