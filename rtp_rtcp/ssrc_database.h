// The process's register of SSRCs in use: hands out random ones that are unique in the process
// and never 0 or 0xFFFFFFFF. One reference-counted instance shared by every RTP sender; any
// thread, each call under its lock.
#ifndef RTP_RTCP_SSRC_DATABASE_H_
#define RTP_RTCP_SSRC_DATABASE_H_

#include <cstdint>
#include <mutex>
#include <random>
#include <set>

namespace webrtc {

class SSRCDatabase {
public:
  // Each call takes one reference to the process's instance, made on the first.
  static SSRCDatabase *GetSSRCDatabase();
  // Gives one reference back; the last one deletes the instance.
  static void ReturnSSRCDatabase();

  uint32_t CreateSSRC();
  void ReturnSSRC(uint32_t ssrc);

  virtual ~SSRCDatabase() = default;

private:
  SSRCDatabase();

  std::mutex lock_;
  // A generator of our own, so that no other code's seeding of rand() makes two processes draw
  // the same SSRCs.
  std::mt19937 generator_;
  std::set<uint32_t> in_use_;
};

} // namespace webrtc

#endif // RTP_RTCP_SSRC_DATABASE_H_
