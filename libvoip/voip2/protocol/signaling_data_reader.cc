/*
 * Parses the text once into a JSON tree and serves typed reads from it. Member and Find look a
 * name up and give null when it is absent, and the small Read helpers accept that null, so a
 * lookup and its type check chain into one expression. The helpers write their output only on
 * success, which lets callers set a default first and ignore the result. The static Get functions
 * build a temporary reader for one question, while ReadRelayServers parses a separate plain-text
 * format and uses no JSON.
 */
#include "libvoip/voip2/protocol/signaling_data_reader.h"

#include <cstring>
#include <strings.h>

#include "base/text_encoding.h"
#include "libvoip/voip2/protocol/json_text.h"

namespace voip2 {
namespace {

constexpr uint32_t kDefaultTimeoutSec = 60;

// Testing the type here lets callers pass any value, since JsonCpp's own find reports an error on
// a value that is neither an object nor null.
const Json::Value *Find(const Json::Value &object, const char *name) {
  if (!object.isObject())
    return nullptr;
  return object.find(name, name + std::strlen(name));
}

// JsonCpp's isUInt goes by value, not spelling: 30.0 passes, while -1, 1.5 and 4294967296 fail. On
// false `out` keeps what it held.
bool ReadUInt(const Json::Value *value, uint32_t *out) {
  if (value == nullptr || !value->isUInt())
    return false;
  *out = value->asUInt();
  return true;
}

bool ReadInt(const Json::Value *value, int32_t *out) {
  if (value == nullptr || !value->isInt())
    return false;
  *out = value->asInt();
  return true;
}

bool ReadBool(const Json::Value *value, bool *out) {
  if (value == nullptr || !value->isBool())
    return false;
  *out = value->asBool();
  return true;
}

bool ReadString(const Json::Value *value, std::string *out) {
  if (value == nullptr || !value->isString())
    return false;
  *out = value->asString();
  return true;
}

std::string StringOrEmpty(const Json::Value &object, const char *name) {
  std::string text;
  ReadString(Find(object, name), &text);
  return text;
}

// `list` must not be null; elements that are not strings are skipped without failing the read.
void AppendNames(const Json::Value *list, std::vector<std::string> *names) {
  for (const Json::Value &name : *list) {
    if (name.isString())
      names->push_back(name.asString());
  }
}

// The decimal port of a candidate; 0 for anything else.
int PortOfText(const std::string &text) {
  // At most five digits keeps the sum at 99999 or less, so it cannot overflow an int; the range
  // check at the end then turns 65536 to 99999 into 0.
  if (text.empty() || text.size() > 5)
    return 0;
  int port = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return 0;
    port = port * 10 + (c - '0');
  }
  return port <= 65535 ? port : 0;
}

cricket::Candidate CandidateOf(const Json::Value &entry) {
  cricket::Candidate candidate;
  uint32_t generation = 0;
  ReadUInt(Find(entry, "generation"), &generation);
  candidate.set_generation(generation);
  candidate.set_protocol(StringOrEmpty(entry, "proto"));
  const Json::Value *priority = Find(entry, "priority");
  // The type test must come first, because asFloat reports an error on a value such as a string.
  if (priority != nullptr && priority->isNumeric())
    candidate.set_preference(priority->asFloat());
  candidate.set_address(talk_base::SocketAddress(StringOrEmpty(entry, "ip"),
                                                 PortOfText(StringOrEmpty(entry, "port"))));
  candidate.set_type(StringOrEmpty(entry, "type"));
  candidate.set_name(StringOrEmpty(entry, "name"));
  candidate.set_username(StringOrEmpty(entry, "username"));
  candidate.set_password(StringOrEmpty(entry, "password"));
  candidate.set_network_name(StringOrEmpty(entry, "network_name"));
  return candidate;
}

// Fills `email` and `peer` as it goes, so after false they may be partly written and the caller
// must drop them.
bool ReadPeerEntry(const Json::Value &entry, std::string *email, ConfPeer *peer) {
  if (!entry.isObject() || !ReadString(Find(entry, "email"), email) ||
      !ReadBool(Find(entry, "confirmed"), &peer->confirmed) ||
      !ReadString(Find(entry, "invited_by"), &peer->invited_by)) {
    return false;
  }
  // An unconfirmed peer needs no media flags; they are not looked at, and `peer` keeps the values
  // it came with.
  if (!peer->confirmed)
    return true;
  return ReadBool(Find(entry, "support_conf"), &peer->support_conf) &&
         ReadBool(Find(entry, "audio"), &peer->audio) &&
         ReadBool(Find(entry, "video"), &peer->video);
}

std::string Trim(const std::string &text) {
  const char *blanks = " \t\r\n";
  size_t begin = text.find_first_not_of(blanks);
  if (begin == std::string::npos)
    return std::string();
  // `end` is the index of the last character kept, hence the + 1 in the length.
  size_t end = text.find_last_not_of(blanks);
  return text.substr(begin, end - begin + 1);
}

} // namespace

SignalingDataReader::SignalingDataReader(const std::string &text) {
  im::ParseJson(text.data(), text.data() + text.size(), &root_);
  // Members are only ever looked up in an object.
  if (!root_.isObject())
    root_ = Json::Value();
}

SignalingDataReader::~SignalingDataReader() = default;

// When the constructor has replaced the root with a null value, Find gives nullptr here for every
// name.
const Json::Value *SignalingDataReader::Member(const char *name) const { return Find(root_, name); }

bool SignalingDataReader::ReadTimeoutSec(uint32_t *seconds) const {
  return ReadUInt(Member("timeoutSec"), seconds);
}

bool SignalingDataReader::ReadAlreadyInvited(bool *already_invited) const {
  return ReadBool(Member("already_invited"), already_invited);
}

// Names are appended to both lists, so whatever `codecs` already holds stays in front of them.
bool SignalingDataReader::ReadCodecs(CodecSettings *codecs) const {
  const Json::Value *audio = Member("audio");
  const Json::Value *audio_names = audio != nullptr ? Find(*audio, "codecs") : nullptr;
  if (audio_names != nullptr && audio_names->isArray())
    AppendNames(audio_names, &codecs->audio);
  const Json::Value *video = Member("video");
  const Json::Value *video_names = video != nullptr ? Find(*video, "codecs") : nullptr;
  if (video_names == nullptr || !video_names->isArray())
    return false;
  AppendNames(video_names, &codecs->video);
  // Cleared before "cap" is looked at, so a missing or mistyped limit reads as 0 instead of
  // keeping the caller's old value.
  codecs->width = codecs->height = codecs->fps = 0;
  codecs->cmpl = 0;
  const Json::Value *cap = Find(*video, "cap");
  if (cap != nullptr && cap->isObject()) {
    ReadUInt(Find(*cap, "width"), &codecs->width);
    ReadUInt(Find(*cap, "height"), &codecs->height);
    ReadUInt(Find(*cap, "fps"), &codecs->fps);
    int32_t cmpl = 0;
    // Only -16 to -1 is taken over: -16 is kept, while -17 and 3 leave 0.
    if (ReadInt(Find(*cap, "cmpl"), &cmpl) && cmpl >= -16 && cmpl <= -1)
      codecs->cmpl = cmpl;
  }
  return true;
}

// The outputs are filled in the order of the checks, so after false the earlier ones may already
// be overwritten.
bool SignalingDataReader::ReadAcceptedPeer(std::string *email, bool *audio, bool *video,
                                           bool *support_conf, uint32_t *timeout) const {
  const Json::Value *peer = Member("acceptedPeer");
  return peer != nullptr && peer->isObject() && ReadString(Find(*peer, "email"), email) &&
         ReadBool(Find(*peer, "audio"), audio) && ReadBool(Find(*peer, "video"), video) &&
         ReadBool(Find(*peer, "support_conf"), support_conf) &&
         ReadUInt(Find(*peer, "timeoutSec"), timeout);
}

bool SignalingDataReader::ReadAddMe(bool *audio, bool *video, uint32_t *timeout) const {
  const Json::Value *add_me = Member("addMe");
  return add_me != nullptr && add_me->isObject() && ReadBool(Find(*add_me, "audio"), audio) &&
         ReadBool(Find(*add_me, "video"), video) && ReadUInt(Find(*add_me, "timeoutSec"), timeout);
}

bool SignalingDataReader::ReadInvitedPeer(std::string *email, uint32_t *timeout,
                                          bool *video) const {
  const Json::Value *peer = Member("invitedPeer");
  if (peer == nullptr || !peer->isObject() || !ReadString(Find(*peer, "email"), email) ||
      !ReadUInt(Find(*peer, "timeoutSec"), timeout)) {
    return false;
  }
  // Peers may leave "video" out, so its absence sets false and does not fail the read.
  if (!ReadBool(Find(*peer, "video"), video))
    *video = false;
  return true;
}

bool SignalingDataReader::ReadRemovePeer(std::string *email) const {
  const Json::Value *peer = Member("removePeer");
  return peer != nullptr && ReadString(Find(*peer, "email"), email);
}

bool SignalingDataReader::ReadPeerList(ConfPeerMap *peers) const {
  const Json::Value *list = Member("peerList");
  // An empty object counts as an empty list here; one with members goes on to the array check and
  // fails.
  if (list == nullptr || list->isNull() || ((list->isArray() || list->isObject()) && list->empty()))
    return true;
  if (!list->isArray())
    return false;
  for (const Json::Value &entry : *list) {
    std::string email;
    // A fresh peer for each entry keeps the flags of one from reaching the next. When an email
    // occurs twice, the later entry replaces the earlier one.
    ConfPeer peer;
    if (!ReadPeerEntry(entry, &email, &peer))
      return false;
    (*peers)[email] = peer;
  }
  return true;
}

bool SignalingDataReader::ReadFastConnect(bool *fast_connect) const {
  int32_t value = 0;
  // The output is written even when the member is absent. Only the integer 2 means true; any other
  // integer is a successful read of false.
  bool is_int = ReadInt(Member("fast_connect"), &value);
  *fast_connect = is_int && value == 2;
  return is_int;
}

bool SignalingDataReader::ReadCandidate(std::vector<cricket::Candidate> *candidates) const {
  const Json::Value *list = Member("candidate");
  if (list == nullptr || !list->isArray() || list->empty())
    return false;
  // Cleared only once the list has proved to be a non-empty array, so on false the caller keeps
  // its old candidates. A list such as [5] still gives true, with no candidates.
  candidates->clear();
  for (const Json::Value &entry : *list) {
    if (entry.isObject())
      candidates->push_back(CandidateOf(entry));
  }
  return true;
}

bool SignalingDataReader::ReadJbFlags(uint32_t *flags) const {
  *flags = 0;
  return ReadUInt(Member("jb_flags"), flags);
}

bool SignalingDataReader::ReadMbm(bool *mbm) const {
  // Read as unsigned: any non-zero value means true, while a negative number or a JSON boolean
  // fails and leaves `mbm` alone.
  uint32_t value = 0;
  if (!ReadUInt(Member("mbm"), &value))
    return false;
  *mbm = value != 0;
  return true;
}

bool SignalingDataReader::ReadUserAgent(std::string *voip_ver, std::string *ua_ver,
                                        uint32_t *caps) const {
  const Json::Value *agent = Member("useragent");
  // "caps" is the one required member. It is checked before the two version texts are touched, and
  // those become empty when absent.
  if (agent == nullptr || !agent->isObject() || !ReadUInt(Find(*agent, "caps"), caps))
    return false;
  *voip_ver = StringOrEmpty(*agent, "voip_ver");
  *ua_ver = StringOrEmpty(*agent, "ua_ver");
  return true;
}

// Does not depend on "caps", so it can succeed on a "useragent" for which ReadUserAgent fails.
bool SignalingDataReader::ReadUserAgentState(uint32_t *state) const {
  const Json::Value *agent = Member("useragent");
  return agent != nullptr && ReadUInt(Find(*agent, "state"), state);
}

bool SignalingDataReader::ReadZrtpHash(std::string *hash) const {
  if (ReadString(Member("zrtp-hash"), hash))
    return true;
  // Clears the output so that a hash from an earlier message is not taken for this one's.
  hash->clear();
  return false;
}

bool SignalingDataReader::GetTimeoutSec(const std::string &text, uint32_t *seconds) {
  // Each Get call parses the whole text again; a caller that needs several members does better
  // with one reader.
  return SignalingDataReader(text).ReadTimeoutSec(seconds);
}

bool SignalingDataReader::GetAlreadyInvited(const std::string &text, bool *already_invited) {
  return SignalingDataReader(text).ReadAlreadyInvited(already_invited);
}

bool SignalingDataReader::GetAcceptedPeer(const std::string &text, std::string *email, bool *audio,
                                          bool *video, bool *support_conf, uint32_t *timeout) {
  return SignalingDataReader(text).ReadAcceptedPeer(email, audio, video, support_conf, timeout);
}

bool SignalingDataReader::GetAddMe(const std::string &text, bool *audio, bool *video,
                                   uint32_t *timeout) {
  return SignalingDataReader(text).ReadAddMe(audio, video, timeout);
}

bool SignalingDataReader::GetInvitedPeer(const std::string &text, std::string *email,
                                         uint32_t *timeout, bool *video) {
  return SignalingDataReader(text).ReadInvitedPeer(email, timeout, video);
}

bool SignalingDataReader::GetRemovePeer(const std::string &text, std::string *email) {
  return SignalingDataReader(text).ReadRemovePeer(email);
}

bool SignalingDataReader::GetTimeoutAndFastConnect(const std::string &text, ConfPeerMap *peers,
                                                   uint32_t *timeout, bool *fast_connect) {
  *fast_connect = false;
  SignalingDataReader reader(text);
  // The time-out comes first: when it fails, the peer list is not read and `peers` stays
  // unchanged.
  if (!reader.ReadTimeoutSec(timeout)) {
    *timeout = kDefaultTimeoutSec;
    return false;
  }
  if (!reader.ReadPeerList(peers))
    return false;
  // The result is ignored on purpose: without "fast_connect" the flag is false and the call still
  // succeeds.
  reader.ReadFastConnect(fast_connect);
  return true;
}

std::vector<RelayServerEntry> SignalingDataReader::ReadRelayServers(const std::string &text,
                                                                    const std::string &username,
                                                                    const std::string &password) {
  static const struct {
    const char *prefix;
    RelayServerEntry::Protocol protocol;
  } kPrefixes[] = {{"UDP:", RelayServerEntry::kUdp},
                   {"TCP:", RelayServerEntry::kTcp},
                   {"SSL:", RelayServerEntry::kSsl}};
  std::vector<RelayServerEntry> entries;
  std::vector<std::string> groups;
  talk_base::tokenize(text, '|', &groups);
  for (const std::string &group : groups) {
    RelayServerEntry entry;
    std::vector<std::string> items;
    talk_base::tokenize(group, ';', &items);
    for (const std::string &raw : items) {
      const std::string item = Trim(raw);
      // The length is taken after trimming and includes the prefix. "UDP:a.b.c:80" has 12
      // characters and is skipped, while "UDP:a.bc.d:80" has 13 and goes on.
      if (item.size() <= 12)
        continue;
      for (const auto &known : kPrefixes) {
        // All prefixes are four characters long; this comparison and the substr(4) below depend on
        // that.
        if (strncasecmp(item.c_str(), known.prefix, 4) != 0)
          continue;
        talk_base::SocketAddress address;
        if (address.FromString(item.substr(4)))
          entry.addresses.emplace_back(address, known.protocol);
        // An item matches at most one prefix, so the search ends here even when its address did
        // not parse.
        break;
      }
    }
    if (entry.addresses.empty())
      continue;
    // Every group gets the same credentials, since the text itself carries none.
    entry.username = username;
    entry.password = password;
    entries.push_back(std::move(entry));
  }
  return entries;
}

} // namespace voip2
