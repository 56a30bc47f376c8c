// The process-wide ZRTP identity cache: one in-memory database handed to every ZRTP engine, so
// all sessions of the process share one local ZID and the peers' retained secrets. Any thread;
// the engine locks the database with the cache's mutex.
#ifndef TRANSPORT_ZRTP_IDENTITY_CACHE_H_
#define TRANSPORT_ZRTP_IDENTITY_CACHE_H_

#include <pthread.h>

#include <array>
#include <cstdint>
#include <mutex>

struct sqlite3;

namespace voip {

class ZrtpIdentityCache {
public:
  // The cache, made on first use; null when the database cannot be opened.
  static ZrtpIdentityCache *Instance();
  // Drops the cache and everything it holds; the next Instance() starts a new identity. Only
  // at engine shutdown, once no ZRTP session is left.
  static void Destroy();

  sqlite3 *db() const { return db_; }
  pthread_mutex_t *mutex() { return &mutex_; }
  // The local ZID engines use; false when none has been made yet.
  bool LocalZid(std::array<uint8_t, 12> *zid);

  // The URI under which the local identity is kept.
  static const char kSelfUri[];

  ZrtpIdentityCache(const ZrtpIdentityCache &) = delete;
  ZrtpIdentityCache &operator=(const ZrtpIdentityCache &) = delete;
  ~ZrtpIdentityCache();

private:
  explicit ZrtpIdentityCache(sqlite3 *db);

  sqlite3 *db_;
  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
};

} // namespace voip

#endif // TRANSPORT_ZRTP_IDENTITY_CACHE_H_
