// Builds the signalling data JSON that every call message carries: codecs, candidates, user agent,
// ZRTP hash and the state of a group call. Each write sets one member, replacing an earlier value.
// One thread at a time ("voip.w" or the transport side's).
#ifndef LIBVOIP_VOIP2_PROTOCOL_SIGNALING_DATA_WRITER_H_
#define LIBVOIP_VOIP2_PROTOCOL_SIGNALING_DATA_WRITER_H_

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

#include "libvoip/voip2/protocol/codec_settings.h"
#include "libvoip/voip2/protocol/conf_peer.h"
#include "transport/candidate.h"

namespace voip2 {

class SignalingDataWriter {
public:
  SignalingDataWriter();
  // Starts from the members of an existing text (read as the reader reads it).
  explicit SignalingDataWriter(const std::string &text);
  virtual ~SignalingDataWriter();

  // Compact JSON, members in byte order of their keys, one line feed at the end.
  std::string ToString() const;

  void WriteTimeoutSec(uint32_t seconds);
  void WriteAlreadyInvited(bool already_invited);
  // An empty voice list makes "audio" null; an empty video list leaves out "video"."codecs".
  void WriteCodecs(const CodecSettings &codecs);
  void WriteAcceptedPeer(const std::string &email, bool audio, bool video, bool support_conf,
                         uint32_t timeout);
  void WriteAddMe(bool audio, bool video, uint32_t timeout);
  void WriteInvitedPeer(const std::string &email, uint32_t timeout, bool video);
  void WriteRemovePeer(const std::string &email);
  void WritePeerList(const ConfPeerMap &peers);
  void WriteFastConnect(bool fast_connect);
  // Appends to "candidate"; an empty list writes nothing.
  void WriteCandidate(const std::vector<cricket::Candidate> &candidates);
  void WriteJbFlags(uint32_t flags);
  void WriteMbm(bool mbm);
  // Other members of "useragent" stay.
  void WriteUserAgent(const std::string &voip_ver, const std::string &ua_ver, uint32_t caps);
  void WriteUserAgentState(uint32_t state);
  void WriteZrtpHash(const std::string &hash);

private:
  Json::Value root_;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_SIGNALING_DATA_WRITER_H_
