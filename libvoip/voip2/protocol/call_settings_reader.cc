/*
 * Decodes the compact call-settings JSON and fills a result that describes an incoming invite.
 * ReadCallSettings checks the mandatory members first, then resolves the optional ones through the
 * helpers above it. Addresses and texts are stored once in lists and referenced by position, so
 * the IP list is read before the server lists and candidates that index into it. Servers go
 * straight into the result's allocation, while peers, candidates and codecs are written again as
 * signalling text, the form SignalingDataReader reads. The helpers answer malformed optional data
 * with empty or shortened lists, so only the mandatory members can make the read fail.
 */
#include "libvoip/voip2/protocol/call_settings_reader.h"

#include <limits>
#include <string>
#include <vector>

#include "base/socket_address.h"
#include "libvoip/voip2/protocol/codec_settings.h"
#include "libvoip/voip2/protocol/conf_peer.h"
#include "libvoip/voip2/protocol/json_response_reader.h"
#include "libvoip/voip2/protocol/signaling_data_writer.h"

namespace voip2 {
namespace {

// A codec's position is its number in the block, so reordering or inserting names changes how
// blocks decode: 6 means "opus" here.
const char *const kVoiceCodecNames[] = {"pcma", "pcmu",     "g729",  "isac", "isac-uwb", "opus-uwb",
                                        "opus", "speex-wb", "speex", "g722", "ilbc"};
const char *const kVideoCodecNames[] = {"vp8", "h264"};

// Bits of a peer's flag number, which may be combined: 13 = 1 + 4 + 8 is a confirmed peer with
// audio and video but no conference support.
constexpr int kPeerConfirmed = 1;
constexpr int kPeerSupportConf = 2;
constexpr int kPeerAudio = 4;
constexpr int kPeerVideo = 8;

// Returns a reference either into the reader's document or to one shared empty array, so callers
// can loop without checking for a missing or mistyped member. The reader must outlive the
// reference.
const Json::Value &Array(const im::JsonResponseReader &reader, const char *member) {
  static const Json::Value empty(Json::arrayValue);
  const Json::Value *value = reader.Find(member);
  return value != nullptr && value->isArray() ? *value : empty;
}

// Accepts a codec as a literal name or as a table index, keeping the order of the list. Other
// entries are dropped: [6, "speex", 42] gives "opus" and "speex", because 42 lies outside the
// table.
template <size_t N>
std::vector<std::string> CodecNames(const Json::Value &list, const char *const (&table)[N]) {
  std::vector<std::string> names;
  for (const Json::Value &entry : list) {
    if (entry.isString())
      names.push_back(entry.asString());
    else if (entry.isUInt() && entry.asUInt() < N)
      names.push_back(table[entry.asUInt()]);
  }
  return names;
}

CodecSettings ReadCodecs(const im::JsonResponseReader &reader) {
  CodecSettings codecs;
  codecs.audio = CodecNames(Array(reader, "4"), kVoiceCodecNames);
  codecs.video = CodecNames(Array(reader, "5"), kVideoCodecNames);
  const Json::Value &format = Array(reader, "6");
  uint32_t *sizes[] = {&codecs.width, &codecs.height, &codecs.fps};
  // The format list may be short. A position that is absent or not unsigned keeps the record's
  // default, without affecting its neighbours.
  for (unsigned i = 0; i < 3 && i < format.size(); ++i) {
    if (format[i].isUInt())
      *sizes[i] = format[i].asUInt();
  }
  // The fourth number is signed, unlike the three before it. Values below -16 fall back to 0, so
  // -20 gives 0 while -16 is kept.
  if (format.size() > 3 && format[3].isInt())
    codecs.cmpl = format[3].asInt() < -16 ? 0 : format[3].asInt();
  return codecs;
}

// Each entry yields exactly one element, with 0 standing in for an unusable one. Dropping it
// instead would shift later positions and make indexes point at the wrong address.
std::vector<uint32_t> ReadIps(const im::JsonResponseReader &reader) {
  std::vector<uint32_t> ips;
  for (const Json::Value &entry : Array(reader, "7")) {
    if (entry.isUInt())
      ips.push_back(entry.asUInt());
    else if (entry.isString())
      ips.push_back(talk_base::SocketAddress::StringToIP(entry.asString()));
    else
      ips.push_back(0);
  }
  return ips;
}

// An address from an IP index and a port; false when either is not a fitting unsigned number.
bool AddressOf(const Json::Value &ip_index, const Json::Value &port,
               const std::vector<uint32_t> &ips, talk_base::SocketAddress *address) {
  // The type tests come first because asUInt is only meaningful on a fitting number. The port is
  // limited to 65535, and the address is left untouched on failure.
  if (!ip_index.isUInt() || !port.isUInt() || ip_index.asUInt() >= ips.size() ||
      port.asUInt() > std::numeric_limits<uint16_t>::max()) {
    return false;
  }
  *address = talk_base::SocketAddress(ips[ip_index.asUInt()], static_cast<int>(port.asUInt()));
  return true;
}

std::vector<std::string> ServerList(const Json::Value &pairs, const std::vector<uint32_t> &ips) {
  std::vector<std::string> servers;
  // Entries are flat pairs of IP index and port. An odd count leaves the pairing unclear, so the
  // whole list is ignored, whereas a single bad pair in an even list is merely skipped.
  if (pairs.size() % 2 != 0)
    return servers;
  for (unsigned i = 0; i < pairs.size(); i += 2) {
    talk_base::SocketAddress address;
    if (AddressOf(pairs[i], pairs[i + 1], ips, &address))
      servers.push_back(address.ToString());
  }
  return servers;
}

// Non-text entries become empty strings rather than being removed, which keeps the indexes used by
// the candidates valid.
std::vector<std::string> TextList(const im::JsonResponseReader &reader, const char *member) {
  std::vector<std::string> texts;
  for (const Json::Value &entry : Array(reader, member))
    texts.push_back(entry.isString() ? entry.asString() : std::string());
  return texts;
}

// An absent, mistyped or out-of-range index gives an empty text, which ReadCandidates uses to
// recognise unusable candidates. The candidate must be a JSON object, since member lookup requires
// one.
std::string IndexedText(const Json::Value &candidate, const char *member,
                        const std::vector<std::string> &texts) {
  const Json::Value *index =
      candidate.find(member, member + std::char_traits<char>::length(member));
  if (index == nullptr || !index->isUInt() || index->asUInt() >= texts.size())
    return std::string();
  return texts[index->asUInt()];
}

std::vector<cricket::Candidate> ReadCandidates(const im::JsonResponseReader &reader,
                                               const std::vector<uint32_t> &ips) {
  const std::vector<std::string> names = TextList(reader, "11");
  const std::vector<std::string> protocols = TextList(reader, "12");
  const std::vector<std::string> types = TextList(reader, "13");
  const std::vector<std::string> credentials = TextList(reader, "14");
  std::vector<cricket::Candidate> candidates;
  for (const Json::Value &entry : Array(reader, "15")) {
    if (!entry.isObject())
      continue;
    cricket::Candidate candidate;
    candidate.set_name(IndexedText(entry, "0", names));
    candidate.set_username(IndexedText(entry, "1", credentials));
    candidate.set_password(IndexedText(entry, "2", credentials));
    candidate.set_protocol(IndexedText(entry, "3", protocols));
    candidate.set_type(IndexedText(entry, "4", types));
    const Json::Value &generation = entry["5"];
    if (generation.isUInt())
      candidate.set_generation(generation.asUInt());
    const Json::Value &priority = entry["6"];
    if (priority.isNumeric())
      candidate.set_preference(priority.asFloat());
    const Json::Value &pair = entry["7"];
    talk_base::SocketAddress address;
    if (pair.isArray() && pair.size() == 2 && AddressOf(pair[0], pair[1], ips, &address))
      candidate.set_address(address);
    // User name and password may stay empty, but a candidate lacking a name, protocol, type or
    // complete address is dropped. Defaults left by failed lookups above are caught here.
    if (candidate.name().empty() || candidate.protocol().empty() || candidate.type().empty() ||
        !candidate.address().IsComplete()) {
      continue;
    }
    candidates.push_back(candidate);
  }
  return candidates;
}

ConfPeerMap ReadPeers(const im::JsonResponseReader &reader, const std::string &caller) {
  const Json::Value &list = Array(reader, "16");
  ConfPeerMap peers;
  if (list.size() % 3 != 0)
    return peers;
  std::vector<std::string> emails;
  std::vector<std::pair<ConfPeer, unsigned>> entries;
  for (unsigned i = 0; i < list.size(); i += 3) {
    // One malformed triple discards the whole list, including good triples already read, because
    // inviter numbers count positions in the complete list.
    if (!list[i].isString() || !list[i + 1].isInt() || !list[i + 2].isUInt())
      return ConfPeerMap();
    int flags = list[i + 1].asInt();
    ConfPeer peer;
    peer.confirmed = flags & kPeerConfirmed;
    peer.support_conf = flags & kPeerSupportConf;
    peer.audio = flags & kPeerAudio;
    peer.video = flags & kPeerVideo;
    emails.push_back(list[i].asString());
    entries.emplace_back(peer, list[i + 2].asUInt());
  }
  // Inviter 0: none; 1 to n: the n-th entry; n + 1: the caller.
  for (size_t i = 0; i < entries.size(); ++i) {
    ConfPeer &peer = entries[i].first;
    unsigned inviter = entries[i].second;
    if (inviter >= 1 && inviter <= emails.size())
      peer.invited_by = emails[inviter - 1];
    else if (inviter == emails.size() + 1)
      peer.invited_by = caller;
    peers[emails[i]] = peer;
  }
  return peers;
}

} // namespace

bool ReadCallSettings(const char *data, size_t length, ProtocolReaderResult *result) {
  im::JsonResponseReader reader;
  if (!reader.Parse(data, data + length) || !reader.root().isObject())
    return false;
  int64_t version = -1, timeout = 0, flags = 0;
  std::string caller, session;
  // GetInt also takes decimal texts, so "-5" can arrive as a negative time-out and has to be
  // refused here. The upper bound keeps the later cast to 32 bits lossless.
  if (!reader.GetInt("0", &version) || version != 0 || !reader.GetString("1", &caller) ||
      caller.empty() || !reader.GetString("2", &session) || session.size() != 32 ||
      !reader.GetInt("3", &timeout) || timeout < 0 ||
      timeout > std::numeric_limits<uint32_t>::max() || !reader.GetInt("17", &flags)) {
    return false;
  }
  // A session text with foreign characters would name a half-parsed session.
  if (!result->session.FromString(session))
    return false;
  result->kind = ProtocolReaderResult::kInvite;
  result->from_call_settings = true;
  result->peer = caller;
  result->alloc.relay_id = result->session;
  // Bit 1 of the flags marks a video call; bit 2 is passed on as fast connect below. A value of 3
  // sets both.
  result->video = flags & 1;

  const std::vector<uint32_t> ips = ReadIps(reader);
  result->alloc.stun = ServerList(Array(reader, "8"), ips);
  result->alloc.udp_relays = ServerList(Array(reader, "9"), ips);
  result->alloc.tcp_relays = ServerList(Array(reader, "10"), ips);

  SignalingDataWriter signaling;
  signaling.WriteTimeoutSec(static_cast<uint32_t>(timeout));
  signaling.WritePeerList(ReadPeers(reader, caller));
  signaling.WriteCandidate(ReadCandidates(reader, ips));
  signaling.WriteCodecs(ReadCodecs(reader));
  signaling.WriteFastConnect(flags & 2);
  result->signaling_data = signaling.ToString();
  return true;
}

} // namespace voip2
