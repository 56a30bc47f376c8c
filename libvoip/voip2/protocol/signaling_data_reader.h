// Reads single members of the signalling data JSON that a peer sent. Every read checks the type of
// what it reads and returns false when the member is missing or of another type. One thread at a
// time.
#ifndef LIBVOIP_VOIP2_PROTOCOL_SIGNALING_DATA_READER_H_
#define LIBVOIP_VOIP2_PROTOCOL_SIGNALING_DATA_READER_H_

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

#include "libvoip/voip2/protocol/codec_settings.h"
#include "libvoip/voip2/protocol/conf_peer.h"
#include "libvoip/voip2/protocol/relay_server_entry.h"
#include "transport/candidate.h"

namespace voip2 {

class SignalingDataReader {
public:
  // A text that is not a JSON object fails every read.
  explicit SignalingDataReader(const std::string &text);
  virtual ~SignalingDataReader();

  const Json::Value &root() const { return root_; }

  bool ReadTimeoutSec(uint32_t *seconds) const;
  bool ReadAlreadyInvited(bool *already_invited) const;
  // The voice names are added even when the video part is missing and the result false.
  bool ReadCodecs(CodecSettings *codecs) const;
  bool ReadAcceptedPeer(std::string *email, bool *audio, bool *video, bool *support_conf,
                        uint32_t *timeout) const;
  bool ReadAddMe(bool *audio, bool *video, uint32_t *timeout) const;
  // "video" is optional (false).
  bool ReadInvitedPeer(std::string *email, uint32_t *timeout, bool *video) const;
  bool ReadRemovePeer(std::string *email) const;
  // A missing, null or empty list reads as true with nothing read; entries read before a broken
  // one stay in the map.
  bool ReadPeerList(ConfPeerMap *peers) const;
  bool ReadFastConnect(bool *fast_connect) const;
  // Replaces the list with one candidate per object element; members of a wrong type read as
  // absent.
  bool ReadCandidate(std::vector<cricket::Candidate> *candidates) const;
  bool ReadJbFlags(uint32_t *flags) const;
  bool ReadMbm(bool *mbm) const;
  bool ReadUserAgent(std::string *voip_ver, std::string *ua_ver, uint32_t *caps) const;
  bool ReadUserAgentState(uint32_t *state) const;
  bool ReadZrtpHash(std::string *hash) const;

  static bool GetTimeoutSec(const std::string &text, uint32_t *seconds);
  static bool GetAlreadyInvited(const std::string &text, bool *already_invited);
  static bool GetAcceptedPeer(const std::string &text, std::string *email, bool *audio, bool *video,
                              bool *support_conf, uint32_t *timeout);
  static bool GetAddMe(const std::string &text, bool *audio, bool *video, uint32_t *timeout);
  static bool GetInvitedPeer(const std::string &text, std::string *email, uint32_t *timeout,
                             bool *video);
  static bool GetRemovePeer(const std::string &text, std::string *email);
  // Without a valid "timeoutSec" the time-out becomes 60 and the result false.
  static bool GetTimeoutAndFastConnect(const std::string &text, ConfPeerMap *peers,
                                       uint32_t *timeout, bool *fast_connect);

  // Groups separated by "|", items by ";", each item a protocol prefix ("UDP:", "TCP:", "SSL:",
  // any case) and host:port. Groups without a usable address are dropped.
  static std::vector<RelayServerEntry> ReadRelayServers(const std::string &text,
                                                        const std::string &username,
                                                        const std::string &password);

private:
  const Json::Value *Member(const char *name) const;

  Json::Value root_;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_SIGNALING_DATA_READER_H_
