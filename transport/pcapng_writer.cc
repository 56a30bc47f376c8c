#include "transport/pcapng_writer.h"

#include "base/time_utils.h"

namespace voip {
namespace {

constexpr size_t kSyntheticHeaderLength = 28;
constexpr uint32_t kMillisecondResolution = 1000;

void PutBe(uint8_t *out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

} // namespace

PcapngWriter::~PcapngWriter() { Close(); }

bool PcapngWriter::Open(const std::string &path) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_)
    return false;
  block_writer_ = std::make_unique<PcapngBlockWriter>();
  if (!block_writer_->WriteSectionHeader(file_)) {
    Close();
    return false;
  }
  return true;
}

void PcapngWriter::Close() {
  if (file_)
    std::fclose(file_);
  file_ = nullptr;
  block_writer_.reset();
  interfaces_.clear();
}

bool PcapngWriter::AddInterface(const std::string &name, const std::string &description,
                                uint32_t time, bool use_given_time, uint64_t wall_time) {
  if (!file_ || interfaces_.count(name))
    return false;
  const uint64_t wall = use_given_time ? wall_time : talk_base::CurrentTimeMs1970();
  const uint64_t seconds = wall / 1000;
  uint32_t id = 0;
  // Packet time stamps stay absolute (ms since 1970), so no time-stamp offset is written.
  if (!block_writer_->WriteInterfaceDescription(file_, &id, name, description,
                                                kMillisecondResolution, seconds))
    return false;
  interfaces_[name] = {description, id, seconds * 1000, time};
  return true;
}

void PcapngWriter::RemoveInterface(const std::string &name) { interfaces_.erase(name); }

bool PcapngWriter::WritePacket(const std::string &interface_name, bool audio, const uint8_t *data,
                               size_t size, uint32_t time, uint32_t source_ip, uint16_t source_port,
                               uint32_t destination_ip, uint16_t destination_port) {
  auto it = interfaces_.find(interface_name);
  if (!file_ || it == interfaces_.end() || size > 0xFFFF - kSyntheticHeaderLength)
    return false;
  const Interface &interface = it->second;

  uint8_t header[kSyntheticHeaderLength] = {};
  header[0] = 0x45;
  PutBe(header + 2, static_cast<uint32_t>(size + kSyntheticHeaderLength), 2);
  PutBe(header + 6, 0x4000, 2);
  header[8] = 5;
  header[9] = 17;
  PutBe(header + 12, source_ip, 4);
  PutBe(header + 16, destination_ip, 4);
  PutBe(header + 20, source_port, 2);
  PutBe(header + 22, destination_port, 2);
  PutBe(header + 24, static_cast<uint32_t>(size + 8), 2);

  const std::string comment =
      std::string(audio ? "type:audio" : "type:video") + " " + interface.description;
  // The monotonic clock wraps at 32 bits; its signed difference stays right across a wrap.
  const uint64_t time_stamp =
      interface.start_wall_ms +
      static_cast<int64_t>(talk_base::TimeDiff(time, interface.start_clock));
  return block_writer_->WriteEnhancedPacket(file_, interface.id, header, sizeof(header), data, size,
                                            time_stamp, comment);
}

} // namespace voip
