// One transport address at which a peer can be reached for one media channel, and the
// credentials of one relay server. Plain values, copied freely; any thread.
#ifndef TRANSPORT_CANDIDATE_H_
#define TRANSPORT_CANDIDATE_H_

#include <cstdint>
#include <string>

#include "base/socket_address.h"

namespace cricket {

// A default candidate has empty strings, a nil address, and zero for preference, network kind and
// generation. Connection hands out such a value when its local candidate index is out of range.
class Candidate {
public:
  Candidate();
  // Several neighbouring parameters are strings, so swapped arguments compile without complaint:
  // name, protocol, then username, password, type and network name.
  Candidate(const std::string &name, const std::string &protocol,
            const talk_base::SocketAddress &address, float preference, const std::string &username,
            const std::string &password, const std::string &type, const std::string &network_name,
            int32_t network_kind, uint32_t generation);
  // Copies member by member, unlike the assignment below, which is written out field by field in
  // the source file.
  Candidate(const Candidate &other) = default;
  Candidate &operator=(const Candidate &other);
  ~Candidate() = default;

  const std::string &name() const { return name_; }
  void set_name(const std::string &name) { name_ = name; }
  // Kept as text, such as "udp" or "tcp". The allocator session parses it before comparing, and a
  // name that does not parse is never reported.
  const std::string &protocol() const { return protocol_; }
  void set_protocol(const std::string &protocol) { protocol_ = protocol; }
  const talk_base::SocketAddress &address() const { return address_; }
  void set_address(const talk_base::SocketAddress &address) { address_ = address; }
  float preference() const { return preference_; }
  void set_preference(float preference) { preference_ = preference; }
  // For a remote candidate, Connection compares this with the username in incoming STUN messages
  // and refuses those that differ.
  const std::string &username() const { return username_; }
  void set_username(const std::string &username) { username_ = username; }
  const std::string &password() const { return password_; }
  void set_password(const std::string &password) { password_ = password; }
  // One of the kind names below, held as a copy of the text; no setter checks it.
  const std::string &type() const { return type_; }
  void set_type(const std::string &type) { type_ = type; }
  const std::string &network_name() const { return network_name_; }
  void set_network_name(const std::string &network_name) { network_name_ = network_name; }
  int32_t network_kind() const { return network_kind_; }
  void set_network_kind(int32_t network_kind) { network_kind_ = network_kind; }
  uint32_t generation() const { return generation_; }
  void set_generation(uint32_t generation) { generation_ = generation; }

private:
  std::string name_;
  std::string protocol_;
  talk_base::SocketAddress address_;
  // The numbers have initializers because the default constructor sets nothing itself.
  float preference_ = 0.0f;
  std::string username_;
  std::string password_;
  std::string type_;
  std::string network_name_;
  int32_t network_kind_ = 0;
  uint32_t generation_ = 0;
};

// Candidate kinds.
extern const char kLocalCandidateType[];
// Compare these by content, through std::string, since comparing two char pointers would compare
// addresses.
extern const char kStunCandidateType[];
extern const char kTurnCandidateType[];
extern const char kRelayCandidateType[];
extern const char kRelayPeerCandidateType[];
extern const char kRelayPstnCandidateType[];

// True for the kinds that only relay ports may reach ("relay", "relaypeer", "relaypstn"); an exact
// comparison of the whole text.
bool IsRelayOnlyCandidateType(const std::string &type);

// A username and password pair, both empty by default.
struct RelayCredentials {
  std::string username;
  std::string password;
};

} // namespace cricket

#endif // TRANSPORT_CANDIDATE_H_
