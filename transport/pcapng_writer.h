// One pcapng capture file with named interfaces; each packet gets a synthetic IPv4 and UDP header.
// Used under the capture's lock, so one thread at a time.
#ifndef TRANSPORT_PCAPNG_WRITER_H_
#define TRANSPORT_PCAPNG_WRITER_H_

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "transport/pcapng_block_writer.h"

namespace voip {

class PcapngWriter {
public:
  PcapngWriter() = default;
  PcapngWriter(const PcapngWriter &) = delete;
  PcapngWriter &operator=(const PcapngWriter &) = delete;
  ~PcapngWriter();

  // Closes any open file, then creates `path` (UTF-8) and writes the section header.
  bool Open(const std::string &path);
  void Close();
  // `time` is the monotonic clock (ms) of the interface's start; the wall clock of that start is
  // `wall_time` when `use_given_time` is set, the system time otherwise. False for a known name.
  bool AddInterface(const std::string &name, const std::string &description, uint32_t time,
                    bool use_given_time, uint64_t wall_time = 0);
  bool HasInterface(const std::string &name) const { return interfaces_.count(name) != 0; }
  // The interface's id is not reused.
  void RemoveInterface(const std::string &name);
  // `time` is the monotonic clock (ms) of the packet; addresses and ports in host order.
  bool WritePacket(const std::string &interface_name, bool audio, const uint8_t *data, size_t size,
                   uint32_t time, uint32_t source_ip, uint16_t source_port, uint32_t destination_ip,
                   uint16_t destination_port);

private:
  struct Interface {
    std::string description;
    uint32_t id;
    uint64_t start_wall_ms;
    uint32_t start_clock;
  };

  FILE *file_ = nullptr;
  std::unique_ptr<PcapngBlockWriter> block_writer_;
  std::map<std::string, Interface> interfaces_;
};

} // namespace voip

#endif // TRANSPORT_PCAPNG_WRITER_H_
