/*
 * Records call packets per peer through one PcapngWriter. A peer has to be opened after Start,
 * because Start empties the session map. An open peer owns two writer interfaces, one per
 * direction, and a packet goes to the one named by its direction prefix and peer. The public
 * methods that touch shared state take lock_, directly or through Write, while AddInterfaces and
 * CloseInterfaces rely on the caller holding it. Closing a session or stopping writes an end
 * marker on both interfaces before they are removed.
 */
#include "transport/rtp_dump.h"

#include <cstdio>

#include "base/time_utils.h"

namespace voip {
namespace {

const char kSentPrefix[] = "dst:";
const char kReceivedPrefix[] = "src:";
const unsigned char kEndMarker[4] = {0x08, 0xCB, 0x00, 0x00};

// Dots pass but a slash does not, so "../../etc/passwd" stays a single path component,
// ".._.._etc_passwd".
bool SafeFileNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '@' || c == '+';
}

} // namespace

RtpDump::RtpDump(std::string work_directory) : work_directory_(std::move(work_directory)) {}

RtpDump::~RtpDump() { Stop(); }

std::string RtpDump::FileName(const std::tm &local_time, const std::string &name) {
  char stamp[64];
  // tm_year counts from 1900 and tm_mon from 0, so 119 and 2 print as "2019.03".
  std::snprintf(stamp, sizeof(stamp), "%04d.%02d.%02d_%02d.%02d.%02d", local_time.tm_year + 1900,
                local_time.tm_mon + 1, local_time.tm_mday, local_time.tm_hour, local_time.tm_min,
                local_time.tm_sec);
  std::string safe_name = name;
  for (char &c : safe_name) {
    if (!SafeFileNameChar(c))
      c = '_';
  }
  return std::string(stamp) + "_" + safe_name + ".pcapng";
}

bool RtpDump::Start(const std::string &name) {
  talk_base::CritScope scope(&lock_);
  sessions_.clear();
  name_.clear();
  path_.clear();
  writer_ = std::make_unique<PcapngWriter>();
  const std::time_t now = std::time(nullptr);
  std::tm local_time{};
  localtime_r(&now, &local_time);
  std::string path = work_directory_;
  if (!path.empty() && path.back() != '/')
    path += '/';
  path += FileName(local_time, name);
  if (!writer_->Open(path)) {
    // Without a writer, Write refuses packets and OpenSession only records the peer.
    writer_.reset();
    return false;
  }
  name_ = name;
  path_ = path;
  return true;
}

void RtpDump::Stop() {
  talk_base::CritScope scope(&lock_);
  // The end markers go through writer_, so the sessions are closed before it is released.
  for (const auto &entry : sessions_)
    CloseInterfaces(entry.first, entry.second);
  sessions_.clear();
  writer_.reset();
  name_.clear();
  path_.clear();
}

std::string RtpDump::path() const {
  talk_base::CritScope scope(&lock_);
  return path_;
}

bool RtpDump::OpenSession(const std::string &peer) {
  talk_base::CritScope scope(&lock_);
  if (sessions_.count(peer))
    return true;
  Session &session = sessions_[peer] = {false, talk_base::Time()};
  // When adding fails, the session stays in the map with interfaces_added false, and the next
  // Write for this peer tries again.
  return !writer_ || AddInterfaces(peer, &session);
}

void RtpDump::CloseSession(const std::string &peer) {
  talk_base::CritScope scope(&lock_);
  auto it = sessions_.find(peer);
  if (it == sessions_.end())
    return;
  CloseInterfaces(peer, it->second);
  sessions_.erase(it);
}

bool RtpDump::WriteSent(const std::string &peer, bool audio, const unsigned char *data,
                        unsigned size, uint32_t local_ip, uint16_t local_port, uint32_t remote_ip,
                        uint16_t remote_port) {
  return Write(peer, kSentPrefix, audio, data, size, local_ip, local_port, remote_ip, remote_port);
}

bool RtpDump::WriteReceived(const std::string &peer, bool audio, const unsigned char *data,
                            unsigned size, uint32_t local_ip, uint16_t local_port,
                            uint32_t remote_ip, uint16_t remote_port) {
  // The remote side is the source here, so the address pairs swap places compared with WriteSent.
  return Write(peer, kReceivedPrefix, audio, data, size, remote_ip, remote_port, local_ip,
               local_port);
}

// Both interfaces together: adding only the one a first packet needs would leave the other
// direction of that peer unrecorded.
bool RtpDump::AddInterfaces(const std::string &peer, Session *session) {
  const uint32_t now = talk_base::Time();
  for (const char *prefix : {kSentPrefix, kReceivedPrefix}) {
    const std::string interface = prefix + peer;
    // A refused add is tolerated if the interface already exists, as it can when an earlier
    // attempt added the sent one and failed on the received one.
    if (!writer_->AddInterface(interface, interface + " host:" + name_, now, false) &&
        !writer_->HasInterface(interface))
      return false;
  }
  session->interfaces_added = true;
  return true;
}

bool RtpDump::Write(const std::string &peer, const std::string &prefix, bool audio,
                    const unsigned char *data, unsigned size, uint32_t source_ip,
                    uint16_t source_port, uint32_t destination_ip, uint16_t destination_port) {
  talk_base::CritScope scope(&lock_);
  auto it = sessions_.find(peer);
  if (!writer_ || it == sessions_.end())
    return false;
  if (!it->second.interfaces_added && !AddInterfaces(peer, &it->second))
    return false;
  return writer_->WritePacket(prefix + peer, audio, data, size, talk_base::Time(), source_ip,
                              source_port, destination_ip, destination_port);
}

void RtpDump::CloseInterfaces(const std::string &peer, const Session &session) {
  if (!writer_ || !session.interfaces_added)
    return;
  const uint32_t now = talk_base::Time();
  for (const char *prefix : {kSentPrefix, kReceivedPrefix}) {
    const std::string interface = prefix + peer;
    // A marker belongs to no real endpoints, so its addresses and ports are zero. It has to
    // precede the removal, since the packet is addressed to the interface by name.
    writer_->WritePacket(interface, true, kEndMarker, sizeof(kEndMarker), now, 0, 0, 0, 0);
    writer_->RemoveInterface(interface);
  }
}

} // namespace voip
