/*
 * Creates the one ZRTP cache on first request and drops it on demand, both under a single
 * process-wide lock. The cache object owns its database handle from the moment it opens and closes
 * it in its destructor.
 */
#include "transport/zrtp_identity_cache.h"

#include <bzrtp/bzrtp.h>
#include <sqlite3.h>

#include <memory>

namespace voip {
namespace {

std::mutex &InstanceLock() {
  static std::mutex lock;
  return lock;
}

std::unique_ptr<ZrtpIdentityCache> &InstanceSlot() {
  static std::unique_ptr<ZrtpIdentityCache> instance;
  return instance;
}

} // namespace

const char ZrtpIdentityCache::kSelfUri[] = "self";

ZrtpIdentityCache::ZrtpIdentityCache(sqlite3 *db) : db_(db) {}

ZrtpIdentityCache::~ZrtpIdentityCache() {
  sqlite3_close(db_);
  pthread_mutex_destroy(&mutex_);
}

ZrtpIdentityCache *ZrtpIdentityCache::Instance() {
  std::lock_guard<std::mutex> scope(InstanceLock());
  std::unique_ptr<ZrtpIdentityCache> &slot = InstanceSlot();
  if (!slot) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
      // SQLite can hand back a handle even when opening fails, so it is closed on this path too.
      sqlite3_close(db);
      return nullptr;
    }
    std::unique_ptr<ZrtpIdentityCache> cache(new ZrtpIdentityCache(db));
    // The cache object already owns the database here, so a failed setup closes it and leaves the
    // slot empty for a later attempt.
    const int status = bzrtp_initCache_lock(db, cache->mutex());
    if (status != 0 && status != BZRTP_CACHE_SETUP && status != BZRTP_CACHE_UPDATE)
      return nullptr;
    slot = std::move(cache);
  }
  return slot.get();
}

void ZrtpIdentityCache::Destroy() {
  std::lock_guard<std::mutex> scope(InstanceLock());
  InstanceSlot().reset();
}

bool ZrtpIdentityCache::LocalZid(std::array<uint8_t, 12> *zid) {
  return bzrtp_getSelfZID_lock(db_, kSelfUri, zid->data(), nullptr, &mutex_) == 0;
}

} // namespace voip
