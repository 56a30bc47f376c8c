#include "tools/call_driver/zrtp_middleman.h"

#include <mbedtls/sha256.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace call_driver {
namespace {

constexpr uint16_t kChannelBindRequest = 0x0009;
constexpr uint16_t kSendIndication = 0x0016;
constexpr uint16_t kDataIndication = 0x0017;
constexpr uint16_t kChannelNumber = 0x000C;
constexpr uint16_t kXorPeerAddress = 0x0012;
constexpr uint16_t kData = 0x0013;
constexpr uint32_t kMagicCookie = 0x2112A442;

uint16_t Read16(const std::string &bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) << 8 |
                               static_cast<uint8_t>(bytes[at + 1]));
}

void Append16(std::string *bytes, uint16_t value) {
  bytes->push_back(static_cast<char>(value >> 8));
  bytes->push_back(static_cast<char>(value & 0xFF));
}

void Append32(std::string *bytes, uint32_t value) {
  Append16(bytes, static_cast<uint16_t>(value >> 16));
  Append16(bytes, static_cast<uint16_t>(value & 0xFFFF));
}

void AppendAttribute(std::string *bytes, uint16_t type, const std::string &value) {
  Append16(bytes, type);
  Append16(bytes, static_cast<uint16_t>(value.size()));
  *bytes += value;
  bytes->append((4 - value.size() % 4) % 4, '\0');
}

// A STUN message's type and attributes; false for anything else or a cut message.
bool ParseStun(const std::string &bytes, uint16_t *type,
               std::map<uint16_t, std::string> *attributes) {
  if (bytes.size() < 20 || (static_cast<uint8_t>(bytes[0]) & 0xC0) != 0 ||
      (static_cast<uint32_t>(Read16(bytes, 4)) << 16 | Read16(bytes, 6)) != kMagicCookie)
    return false;
  const size_t end = 20 + Read16(bytes, 2);
  if (end > bytes.size())
    return false;
  *type = Read16(bytes, 0);
  for (size_t at = 20; at + 4 <= end;) {
    const size_t length = Read16(bytes, at + 2);
    if (at + 4 + length > end)
      return false;
    attributes->emplace(Read16(bytes, at), bytes.substr(at + 4, length));
    at += 4 + (length + 3) / 4 * 4;
  }
  return true;
}

bool IsZrtp(const std::string &payload) {
  return payload.size() >= 16 && static_cast<uint8_t>(payload[0]) == 0x10 &&
         payload.compare(4, 4, "ZRTP") == 0;
}

uint64_t KeyOf(const sockaddr_in &client) {
  return static_cast<uint64_t>(client.sin_addr.s_addr) << 16 | client.sin_port;
}

uint64_t NowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

} // namespace

ZrtpMiddleman::ZrtpMiddleman(const std::string &server_ip, uint16_t server_port)
    : forwarder_(server_ip, server_port, 0, 0, 1) {
  forwarder_.SetTap(
      [this](bool from_client, const sockaddr_in &client, const std::string &datagram) {
        return OnDatagram(from_client, client, datagram);
      });
}

bool ZrtpMiddleman::Start(std::string *reason) { return forwarder_.Start(reason); }

size_t ZrtpMiddleman::clients() const {
  std::lock_guard<std::mutex> hold(lock_);
  size_t count = 0;
  for (const Side &side : sides_)
    count += side.heard;
  return count;
}

size_t ZrtpMiddleman::answered_clients() const {
  std::lock_guard<std::mutex> hold(lock_);
  size_t count = 0;
  for (const Side &side : sides_)
    count += side.answered;
  return count;
}

std::vector<std::string> ZrtpMiddleman::SecuredSas() const {
  std::lock_guard<std::mutex> hold(lock_);
  return secured_sas_;
}

bool ZrtpMiddleman::OnDatagram(bool from_client, const sockaddr_in &client,
                               const std::string &datagram) {
  std::lock_guard<std::mutex> hold(lock_);
  if (datagram.empty()) {
    for (auto &entry : side_of_client_)
      entry.second->session->OnTimer(NowMs());
    return true;
  }
  std::string payload, peer;
  uint16_t type = 0;
  std::map<uint16_t, std::string> attributes;
  if ((static_cast<uint8_t>(datagram[0]) & 0xC0) == 0x40 && datagram.size() >= 4) {
    const uint16_t channel = Read16(datagram, 0);
    payload = datagram.substr(4, Read16(datagram, 2));
    if (from_client && IsZrtp(payload))
      peer = channel_peers_[KeyOf(client)][channel];
  } else if (ParseStun(datagram, &type, &attributes)) {
    if (from_client && type == kChannelBindRequest && attributes.count(kChannelNumber) &&
        attributes[kChannelNumber].size() >= 2)
      channel_peers_[KeyOf(client)][Read16(attributes[kChannelNumber], 0)] =
          attributes[kXorPeerAddress];
    if (type == (from_client ? kSendIndication : kDataIndication)) {
      payload = attributes[kData];
      peer = attributes[kXorPeerAddress];
    }
  }
  if (!IsZrtp(payload))
    return true;
  // The real peer's ZRTP never reaches a client: only the middleman's answers do.
  if (!from_client)
    return false;
  Side &side = SideOf(client, payload);
  if (!peer.empty())
    side.peer = peer;
  side.heard = true;
  size_t unused = 0;
  side.session->ProcessIncoming(reinterpret_cast<uint8_t *>(&payload[0]), payload.size(), &unused);
  return false;
}

std::string ZrtpMiddleman::SessionFor(const std::string &account) {
  std::lock_guard<std::mutex> hold(lock_);
  Side &side = NewSide("middleman:" + account);
  side.account = account;
  return side.session->GetHelloHash();
}

ZrtpMiddleman::Side &ZrtpMiddleman::NewSide(const std::string &name) {
  sides_.emplace_back();
  Side &side = sides_.back();
  // The callbacks come from within the session's own calls, under the lock.
  side.session = std::make_unique<voip::ZrtpSession>(
      name, [this, &side](const uint8_t *data, size_t length) { SendZrtp(side, data, length); },
      [this, &side](voip::ZrtpSession::ZrtpState state, int) {
        if (state == voip::ZrtpSession::kZrtpSecurePendingHash ||
            state == voip::ZrtpSession::kZrtpSecure)
          secured_sas_.push_back(side.session->GetSasEmoji());
      });
  return side;
}

ZrtpMiddleman::Side &ZrtpMiddleman::SideOf(const sockaddr_in &client, const std::string &first) {
  Side *&side = side_of_client_[KeyOf(client)];
  if (side)
    return *side;
  const std::string account = AccountOfHello(first);
  for (Side &made : sides_) {
    if (!account.empty() && made.account == account && !made.heard)
      side = &made;
  }
  if (!side)
    side = &NewSide("middleman:" + std::to_string(KeyOf(client)));
  side->client = client;
  side->session->Start(true);
  return *side;
}

std::string ZrtpMiddleman::AccountOfHello(const std::string &message) const {
  // The Hello hash covers the message between the 12-byte packet header and the CRC.
  if (seen_path_.empty() || message.size() < 32 || message.compare(16, 8, "Hello   ") != 0)
    return std::string();
  unsigned char digest[32];
  mbedtls_sha256_ret(reinterpret_cast<const unsigned char *>(message.data()) + 12,
                     message.size() - 16, digest, 0);
  std::string hex;
  for (unsigned char byte : digest) {
    char pair[3];
    std::snprintf(pair, sizeof(pair), "%02x", byte);
    hex += pair;
  }
  std::ifstream file(seen_path_);
  std::stringstream text;
  text << file.rdbuf();
  const nlohmann::json seen = nlohmann::json::parse(text.str(), nullptr, false);
  if (!seen.is_object())
    return std::string();
  for (const auto &entry : seen.items()) {
    if (!entry.value().is_string())
      continue;
    std::string hash = entry.value().get<std::string>();
    for (char &c : hash)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (hash.size() >= hex.size() && hash.compare(hash.size() - hex.size(), hex.size(), hex) == 0)
      return entry.key();
  }
  return std::string();
}

void ZrtpMiddleman::SendZrtp(Side &side, const uint8_t *data, size_t length) {
  if (side.peer.empty())
    return;
  side.answered = true;
  std::string body;
  AppendAttribute(&body, kXorPeerAddress, side.peer);
  AppendAttribute(&body, kData, std::string(reinterpret_cast<const char *>(data), length));
  std::string message;
  Append16(&message, kDataIndication);
  Append16(&message, static_cast<uint16_t>(body.size()));
  Append32(&message, kMagicCookie);
  Append32(&message, 0);
  Append32(&message, 0);
  Append32(&message, next_transaction_++);
  forwarder_.SendToClient(side.client, message + body);
}

} // namespace call_driver
