// Reads what a call record keeps of a signalling data JSON text: versions, candidate kinds,
// conference peer lists and flags. Malformed or hostile texts give an empty result. Pure.
#ifndef LIBVOIP_SRC_CALL_STAT_TRANSPORT_MSG_SCAN_H_
#define LIBVOIP_SRC_CALL_STAT_TRANSPORT_MSG_SCAN_H_

#include <optional>
#include <string>

#include "libvoip/src/call_stat/pb/call_rec.pb.h"

namespace voip {
namespace call_stat {

// Nothing when no field would get a value. With `read_versions` the "useragent" versions are
// read too.
std::optional<voip_stat_proto::Event::TransportMsgInfo> ScanTransportMsg(const std::string &text,
                                                                         bool read_versions);

// The user-agent version text as stored: longer than 64 characters becomes 63 and "$".
std::string CutUaVersion(const std::string &ua_version);

} // namespace call_stat
} // namespace voip

#endif // LIBVOIP_SRC_CALL_STAT_TRANSPORT_MSG_SCAN_H_
