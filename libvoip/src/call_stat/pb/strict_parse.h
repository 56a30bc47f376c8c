// Parsing of the statistics messages that keeps only what the schemas define. The lite runtime
// keeps unknown fields, and enumeration values outside a field's set, as raw bytes and writes
// them out again; a record read back from a file or a peer must not carry them on.
// Plain functions, callable on any thread.
#ifndef LIBVOIP_SRC_CALL_STAT_PB_STRICT_PARSE_H_
#define LIBVOIP_SRC_CALL_STAT_PB_STRICT_PARSE_H_

#include <climits>
#include <cstddef>
#include <string>

#include "libvoip/src/call_stat/pb/backup_file.pb.h"
#include "libvoip/src/call_stat/pb/call_rec.pb.h"
#include "libvoip/src/call_stat/pb/publish_req.pb.h"

namespace voip {
namespace call_stat {

// Clear the unknown-field bytes of the message and of every message below it.
void DropUnknownFields(voip_stat_proto::BackupFile *message);
void DropUnknownFields(voip_stat_proto::VoipStatPublishRequest *message);
void DropUnknownFields(voip_stat_proto::SystemInfo *message);
void DropUnknownFields(voip_stat_proto::CallRecord *message);
void DropUnknownFields(voip_stat_proto::Histogram *message);
void DropUnknownFields(voip_stat_proto::Event *message);
void DropUnknownFields(voip_stat_proto::Event_TransportMsgInfo *message);
void DropUnknownFields(voip_stat_proto::Event_TransportMsgInfo_ConfPeerInfo *message);
void DropUnknownFields(voip_stat_proto::Event_AudioStat *message);
void DropUnknownFields(voip_stat_proto::Event_VideoStat *message);
void DropUnknownFields(voip_stat_proto::Event_PacketStats *message);
void DropUnknownFields(voip_stat_proto::Event_StatValueInt *message);
void DropUnknownFields(voip_stat_proto::Event_BwEstimatorStat *message);
void DropUnknownFields(voip_stat_proto::Event_AudioConcealmeantStat *message);
void DropUnknownFields(voip_stat_proto::Event_VideoRetransmitStat *message);
void DropUnknownFields(voip_stat_proto::Event_CodecInfo *message);
void DropUnknownFields(voip_stat_proto::Event_VEncoderCheckData *message);

// Parse `size` bytes into `message` and drop what the schema does not know. A failed parse
// (truncated input, a malformed tag, a length beyond the input) leaves `message` cleared.
template <typename Message> bool ParseStrict(const void *data, size_t size, Message *message) {
  if (size > static_cast<size_t>(INT_MAX) ||
      !message->ParseFromArray(data, static_cast<int>(size))) {
    message->Clear();
    return false;
  }
  DropUnknownFields(message);
  return true;
}

template <typename Message> bool ParseStrict(const std::string &bytes, Message *message) {
  return ParseStrict(bytes.data(), bytes.size(), message);
}

} // namespace call_stat
} // namespace voip

#endif // LIBVOIP_SRC_CALL_STAT_PB_STRICT_PARSE_H_
