/*
 * Holds the candidate kind names and the copying of candidates. The kinds are plain text compared
 * by content, so a type that arrives as a string needs no conversion.
 */
#include "transport/candidate.h"

namespace cricket {

const char kLocalCandidateType[] = "local";
const char kStunCandidateType[] = "stun";
const char kTurnCandidateType[] = "turn";
const char kRelayCandidateType[] = "relay";
const char kRelayPeerCandidateType[] = "relaypeer";
const char kRelayPstnCandidateType[] = "relaypstn";

Candidate::Candidate() = default;

Candidate::Candidate(const std::string &name, const std::string &protocol,
                     const talk_base::SocketAddress &address, float preference,
                     const std::string &username, const std::string &password,
                     const std::string &type, const std::string &network_name, int32_t network_kind,
                     uint32_t generation)
    : name_(name), protocol_(protocol), address_(address), preference_(preference),
      username_(username), password_(password), type_(type), network_name_(network_name),
      network_kind_(network_kind), generation_(generation) {}

Candidate &Candidate::operator=(const Candidate &other) {
  // Self-assignment skips the strings. The address and the numbers below are assigned either way,
  // which leaves them unchanged when both sides are the same object. A new field has to be added
  // here by hand, or assignment will silently lose it while the defaulted copy constructor keeps
  // it.
  if (this != &other) {
    name_ = other.name_;
    protocol_ = other.protocol_;
    username_ = other.username_;
    password_ = other.password_;
    type_ = other.type_;
    network_name_ = other.network_name_;
  }
  address_ = other.address_;
  preference_ = other.preference_;
  network_kind_ = other.network_kind_;
  generation_ = other.generation_;
  return *this;
}

bool IsRelayOnlyCandidateType(const std::string &type) {
  // "turn" is not among these, so a TURN candidate gives false.
  return type == kRelayCandidateType || type == kRelayPeerCandidateType ||
         type == kRelayPstnCandidateType;
}

} // namespace cricket
