// Encodes pcapng blocks (section header, interface description, enhanced packet) onto a C file
// stream. Used under the capture's lock, so one thread at a time.
#ifndef TRANSPORT_PCAPNG_BLOCK_WRITER_H_
#define TRANSPORT_PCAPNG_BLOCK_WRITER_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace voip {

// True only when all `count` bytes reached the file.
bool WriteToFile(FILE *file, const void *bytes, size_t count);

class PcapngBlockWriter {
public:
  bool WriteSectionHeader(FILE *file);
  // Writes the description of a raw-IP interface whose time stamps count 1/resolution seconds
  // since 1970; `start` is remembered for the interface. Sets the new interface's id.
  bool WriteInterfaceDescription(FILE *file, uint32_t *interface_id, const std::string &name,
                                 const std::string &description, uint32_t resolution,
                                 uint64_t start);
  // False for an interface id that no description block introduced.
  bool WriteEnhancedPacket(FILE *file, uint32_t interface_id, const uint8_t *header,
                           size_t header_length, const uint8_t *data, size_t size,
                           uint64_t time_stamp, const std::string &comment);

private:
  struct Interface {
    std::string name;
    uint64_t start;
  };

  void BeginOptions();
  void AddOption(uint16_t code, const void *value, size_t length);

  std::vector<uint8_t> options_;
  std::vector<Interface> interfaces_;
};

} // namespace voip

#endif // TRANSPORT_PCAPNG_BLOCK_WRITER_H_
