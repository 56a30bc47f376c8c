#include "transport/pcapng_block_writer.h"

#include <limits>

namespace voip {
namespace {

constexpr uint32_t kSectionHeaderType = 0x0A0D0D0A;
constexpr uint32_t kInterfaceDescriptionType = 1;
constexpr uint32_t kEnhancedPacketType = 6;
constexpr uint16_t kLinkTypeRawIp = 101;
constexpr uint16_t kOptionEnd = 0;
constexpr uint16_t kOptionComment = 1;
constexpr uint16_t kOptionName = 2;
constexpr uint16_t kOptionDescription = 3;
constexpr uint16_t kOptionTimeResolution = 9;
constexpr uint16_t kOptionOperatingSystem = 12;
constexpr uint8_t kZeros[4] = {0, 0, 0, 0};

size_t Padding(size_t length) { return (4 - length % 4) % 4; }

void PutLe(std::vector<uint8_t> *out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool WriteLe32(FILE *file, uint32_t value) {
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  return WriteToFile(file, bytes, sizeof(bytes));
}

} // namespace

bool WriteToFile(FILE *file, const void *bytes, size_t count) {
  return count == 0 || std::fwrite(bytes, 1, count, file) == count;
}

void PcapngBlockWriter::BeginOptions() { options_.clear(); }

void PcapngBlockWriter::AddOption(uint16_t code, const void *value, size_t length) {
  PutLe(&options_, code, 2);
  PutLe(&options_, length, 2);
  const uint8_t *bytes = static_cast<const uint8_t *>(value);
  options_.insert(options_.end(), bytes, bytes + length);
  options_.insert(options_.end(), kZeros, kZeros + Padding(length));
}

bool PcapngBlockWriter::WriteSectionHeader(FILE *file) {
  std::vector<uint8_t> block;
  PutLe(&block, kSectionHeaderType, 4);
  PutLe(&block, 28, 4);
  PutLe(&block, 0x1A2B3C4D, 4);
  PutLe(&block, 1, 2);
  PutLe(&block, 0, 2);
  PutLe(&block, std::numeric_limits<uint64_t>::max(), 8);
  PutLe(&block, 28, 4);
  return WriteToFile(file, block.data(), block.size());
}

bool PcapngBlockWriter::WriteInterfaceDescription(FILE *file, uint32_t *interface_id,
                                                  const std::string &name,
                                                  const std::string &description,
                                                  uint32_t resolution, uint64_t start) {
  // The resolution option holds a power of ten; only whole decimal steps are representable.
  uint8_t exponent = 0;
  for (uint32_t r = resolution; r >= 10 && r % 10 == 0; r /= 10)
    ++exponent;
  BeginOptions();
  if (!name.empty())
    AddOption(kOptionName, name.data(), name.size());
  if (!description.empty())
    AddOption(kOptionDescription, description.data(), description.size());
  AddOption(kOptionTimeResolution, &exponent, 1);
  AddOption(kOptionOperatingSystem, "windows", 7);
  AddOption(kOptionEnd, nullptr, 0);

  const uint32_t length = static_cast<uint32_t>(20 + options_.size());
  std::vector<uint8_t> head;
  PutLe(&head, kInterfaceDescriptionType, 4);
  PutLe(&head, length, 4);
  PutLe(&head, kLinkTypeRawIp, 2);
  PutLe(&head, 0, 2);
  PutLe(&head, 0xFFFFFFFF, 4);
  if (!WriteToFile(file, head.data(), head.size()) ||
      !WriteToFile(file, options_.data(), options_.size()) || !WriteLe32(file, length))
    return false;
  *interface_id = static_cast<uint32_t>(interfaces_.size());
  interfaces_.push_back({name, start});
  return true;
}

bool PcapngBlockWriter::WriteEnhancedPacket(FILE *file, uint32_t interface_id,
                                            const uint8_t *header, size_t header_length,
                                            const uint8_t *data, size_t size, uint64_t time_stamp,
                                            const std::string &comment) {
  if (interface_id >= interfaces_.size())
    return false;
  const size_t captured = header_length + size;
  if (captured > 0xFFFF0000u)
    return false;
  BeginOptions();
  if (!comment.empty())
    AddOption(kOptionComment, comment.data(), comment.size());
  AddOption(kOptionEnd, nullptr, 0);

  const uint32_t length =
      static_cast<uint32_t>(32 + captured + Padding(captured) + options_.size());
  std::vector<uint8_t> head;
  PutLe(&head, kEnhancedPacketType, 4);
  PutLe(&head, length, 4);
  PutLe(&head, interface_id, 4);
  PutLe(&head, time_stamp >> 32, 4);
  PutLe(&head, time_stamp & 0xFFFFFFFF, 4);
  PutLe(&head, captured, 4);
  PutLe(&head, captured, 4);
  return WriteToFile(file, head.data(), head.size()) && WriteToFile(file, header, header_length) &&
         WriteToFile(file, data, size) && WriteToFile(file, kZeros, Padding(captured)) &&
         WriteToFile(file, options_.data(), options_.size()) && WriteLe32(file, length);
}

} // namespace voip
