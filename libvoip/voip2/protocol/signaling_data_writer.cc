/*
 * Collects call signalling as members of one JSON object, root_, which ToString then renders as
 * text. An object can start empty or from earlier signalling text, so a caller may extend data it
 * already has. Most setters assign a freshly built value under their key and so can run in any
 * order. Candidates and the user agent instead grow the value already stored, which is why those
 * methods check its type before writing into it.
 */
#include "libvoip/voip2/protocol/signaling_data_writer.h"

#include "libvoip/voip2/protocol/json_text.h"
#include "libvoip/voip2/protocol/signaling_data_reader.h"

namespace voip2 {
namespace {

// Keeps the order and any duplicates of the names; no names give an empty array, not null.
Json::Value NameList(const std::vector<std::string> &names) {
  Json::Value list(Json::arrayValue);
  for (const std::string &name : names)
    list.append(name);
  return list;
}

} // namespace

SignalingDataWriter::SignalingDataWriter() : root_(Json::objectValue) {}

SignalingDataWriter::SignalingDataWriter(const std::string &text) : root_(Json::objectValue) {
  if (!text.empty()) {
    root_ = SignalingDataReader(text).root();
    // Text that yields an array, a number or null is dropped for an empty object, because the
    // writers index root_ by string key and JsonCpp allows that on an object or null.
    if (!root_.isObject())
      root_ = Json::Value(Json::objectValue);
  }
}

SignalingDataWriter::~SignalingDataWriter() = default;

std::string SignalingDataWriter::ToString() const { return im::ToCompactJson(root_); }

void SignalingDataWriter::WriteTimeoutSec(uint32_t seconds) { root_["timeoutSec"] = seconds; }

void SignalingDataWriter::WriteAlreadyInvited(bool already_invited) {
  root_["already_invited"] = already_invited;
}

void SignalingDataWriter::WriteCodecs(const CodecSettings &codecs) {
  if (codecs.audio.empty()) {
    root_["audio"] = Json::Value();
  } else {
    Json::Value audio(Json::objectValue);
    audio["codecs"] = NameList(codecs.audio);
    root_["audio"] = audio;
  }
  Json::Value video(Json::objectValue);
  if (!codecs.video.empty())
    video["codecs"] = NameList(codecs.video);
  // The size and rate limits go out even when no video codec is listed, so "video" is an object
  // after this call, unlike "audio".
  Json::Value cap(Json::objectValue);
  cap["width"] = codecs.width;
  cap["height"] = codecs.height;
  cap["fps"] = codecs.fps;
  cap["cmpl"] = codecs.cmpl;
  video["cap"] = cap;
  root_["video"] = video;
}

void SignalingDataWriter::WriteAcceptedPeer(const std::string &email, bool audio, bool video,
                                            bool support_conf, uint32_t timeout) {
  Json::Value peer(Json::objectValue);
  peer["email"] = email;
  peer["audio"] = audio;
  peer["video"] = video;
  peer["support_conf"] = support_conf;
  peer["timeoutSec"] = timeout;
  // One slot, not a list: a second call with another email leaves just that second peer.
  root_["acceptedPeer"] = peer;
}

void SignalingDataWriter::WriteAddMe(bool audio, bool video, uint32_t timeout) {
  Json::Value add_me(Json::objectValue);
  add_me["audio"] = audio;
  add_me["video"] = video;
  add_me["timeoutSec"] = timeout;
  root_["addMe"] = add_me;
}

void SignalingDataWriter::WriteInvitedPeer(const std::string &email, uint32_t timeout, bool video) {
  Json::Value peer(Json::objectValue);
  peer["email"] = email;
  peer["timeoutSec"] = timeout;
  peer["video"] = video;
  root_["invitedPeer"] = peer;
}

void SignalingDataWriter::WriteRemovePeer(const std::string &email) {
  Json::Value peer(Json::objectValue);
  peer["email"] = email;
  root_["removePeer"] = peer;
}

void SignalingDataWriter::WritePeerList(const ConfPeerMap &peers) {
  Json::Value list(Json::arrayValue);
  for (const auto &[email, peer] : peers) {
    Json::Value entry(Json::objectValue);
    entry["email"] = email;
    entry["confirmed"] = peer.confirmed;
    entry["invited_by"] = peer.invited_by;
    // The media flags are written for confirmed peers alone; an unconfirmed entry has just email,
    // confirmed and invited_by, so a consumer has to expect the other three to be absent.
    if (peer.confirmed) {
      entry["support_conf"] = peer.support_conf;
      entry["audio"] = peer.audio;
      entry["video"] = peer.video;
    }
    list.append(entry);
  }
  // Replaces the whole list, so the map must hold the full membership; an empty map writes an
  // empty array.
  root_["peerList"] = list;
}

void SignalingDataWriter::WriteFastConnect(bool fast_connect) {
  // A number rather than a JSON boolean: true gives 2, false gives 0.
  root_["fast_connect"] = fast_connect ? 2 : 0;
}

void SignalingDataWriter::WriteCandidate(const std::vector<cricket::Candidate> &candidates) {
  // Must come before the lookup below, since operator[] would insert a null "candidate" member.
  if (candidates.empty())
    return;
  Json::Value &list = root_["candidate"];
  // Covers both a member just created as null and a value of another type taken from the starting
  // text.
  if (!list.isArray())
    list = Json::Value(Json::arrayValue);
  for (const cricket::Candidate &candidate : candidates) {
    const talk_base::SocketAddress &address = candidate.address();
    Json::Value entry(Json::objectValue);
    entry["generation"] = candidate.generation();
    entry["proto"] = candidate.protocol();
    entry["priority"] = static_cast<double>(candidate.preference());
    // The host name wins when there is one; the numeric address is the fallback.
    entry["ip"] = address.hostname().empty() ? address.IPAsString() : address.hostname();
    // Text, unlike the numeric generation and priority.
    entry["port"] = address.PortAsString();
    entry["type"] = candidate.type();
    entry["name"] = candidate.name();
    entry["username"] = candidate.username();
    entry["password"] = candidate.password();
    if (!candidate.network_name().empty())
      entry["network_name"] = candidate.network_name();
    list.append(entry);
  }
}

void SignalingDataWriter::WriteJbFlags(uint32_t flags) { root_["jb_flags"] = flags; }

void SignalingDataWriter::WriteMbm(bool mbm) { root_["mbm"] = mbm ? 1u : 0u; }

void SignalingDataWriter::WriteUserAgent(const std::string &voip_ver, const std::string &ua_ver,
                                         uint32_t caps) {
  // Taken by reference so that a "state" written earlier survives; the two user agent writers can
  // run in either order.
  Json::Value &agent = root_["useragent"];
  if (!agent.isObject())
    agent = Json::Value(Json::objectValue);
  agent["voip_ver"] = voip_ver;
  agent["ua_ver"] = ua_ver;
  agent["caps"] = caps;
}

void SignalingDataWriter::WriteUserAgentState(uint32_t state) {
  Json::Value &agent = root_["useragent"];
  if (!agent.isObject())
    agent = Json::Value(Json::objectValue);
  agent["state"] = state;
}

void SignalingDataWriter::WriteZrtpHash(const std::string &hash) { root_["zrtp-hash"] = hash; }

} // namespace voip2
