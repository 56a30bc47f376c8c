// The signalling data reader and the call-settings reader over arbitrary text: every read runs
// without a crash or an exception, and a writer started from the text still writes JSON.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "libvoip/voip2/protocol/protocol_reader.h"
#include "libvoip/voip2/protocol/signaling_data_reader.h"
#include "libvoip/voip2/protocol/signaling_data_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  voip2::SignalingDataReader reader(text);
  voip2::CodecSettings codecs;
  reader.ReadCodecs(&codecs);
  voip2::ConfPeerMap peers;
  reader.ReadPeerList(&peers);
  std::vector<cricket::Candidate> candidates;
  reader.ReadCandidate(&candidates);
  std::string email, voip_ver, ua_ver, hash;
  bool audio = false, video = false, support_conf = false, flag = false;
  uint32_t number = 0;
  reader.ReadAcceptedPeer(&email, &audio, &video, &support_conf, &number);
  reader.ReadAddMe(&audio, &video, &number);
  reader.ReadInvitedPeer(&email, &number, &video);
  reader.ReadRemovePeer(&email);
  reader.ReadFastConnect(&flag);
  reader.ReadMbm(&flag);
  reader.ReadJbFlags(&number);
  reader.ReadUserAgent(&voip_ver, &ua_ver, &number);
  reader.ReadUserAgentState(&number);
  reader.ReadZrtpHash(&hash);
  voip2::SignalingDataReader::GetTimeoutAndFastConnect(text, &peers, &number, &flag);
  voip2::SignalingDataReader::ReadRelayServers(text, "u", "p");

  voip2::SignalingDataWriter writer(text);
  writer.WriteCandidate(candidates);
  writer.WriteCodecs(codecs);
  if (writer.ToString().empty())
    std::abort();

  voip2::ProtocolReaderResult invite;
  voip2::ProtocolReader::ReadCallSettings(data, size, &invite);
  return 0;
}
