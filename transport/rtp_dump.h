// The packet capture of all call peers in one pcapng file: "dst:<peer>" holds what was sent to a
// peer before protection, "src:<peer>" what came from it after unprotection. Any thread; one lock
// serialises every operation, so blocks of different peers never interleave.
#ifndef TRANSPORT_RTP_DUMP_H_
#define TRANSPORT_RTP_DUMP_H_

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "base/critical_section.h"
#include "transport/pcapng_writer.h"

namespace voip {

class RtpDump {
public:
  // Capture files land in `work_directory`.
  explicit RtpDump(std::string work_directory);
  RtpDump(const RtpDump &) = delete;
  RtpDump &operator=(const RtpDump &) = delete;
  ~RtpDump();

  // "YYYY.MM.DD_hh.mm.ss_<name>.pcapng"; characters of `name` that could leave the folder or
  // upset a file system become "_".
  static std::string FileName(const std::tm &local_time, const std::string &name);

  bool Start(const std::string &name);
  void Stop();
  // The path of the open file; empty when not capturing.
  std::string path() const;

  bool OpenSession(const std::string &peer);
  void CloseSession(const std::string &peer);

  // Addresses and ports in host order.
  bool WriteSent(const std::string &peer, bool audio, const unsigned char *data, unsigned size,
                 uint32_t local_ip, uint16_t local_port, uint32_t remote_ip, uint16_t remote_port);
  bool WriteReceived(const std::string &peer, bool audio, const unsigned char *data, unsigned size,
                     uint32_t local_ip, uint16_t local_port, uint32_t remote_ip,
                     uint16_t remote_port);

private:
  struct Session {
    bool interfaces_added;
    uint32_t opened_at;
  };

  bool AddInterfaces(const std::string &peer, Session *session);
  bool Write(const std::string &peer, const std::string &prefix, bool audio,
             const unsigned char *data, unsigned size, uint32_t source_ip, uint16_t source_port,
             uint32_t destination_ip, uint16_t destination_port);
  void CloseInterfaces(const std::string &peer, const Session &session);

  const std::string work_directory_;
  mutable talk_base::CriticalSection lock_;
  std::unique_ptr<PcapngWriter> writer_;
  std::map<std::string, Session> sessions_;
  std::string name_;
  std::string path_;
};

} // namespace voip

#endif // TRANSPORT_RTP_DUMP_H_
