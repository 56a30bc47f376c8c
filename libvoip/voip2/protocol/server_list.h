// Server lists as the signalling formats carry them: entries joined by ";". Pure functions.
#ifndef LIBVOIP_VOIP2_PROTOCOL_SERVER_LIST_H_
#define LIBVOIP_VOIP2_PROTOCOL_SERVER_LIST_H_

#include <string>
#include <vector>

namespace voip2 {

std::string JoinServerList(const std::vector<std::string> &entries);
// Empty entries are kept; an empty text gives an empty list.
std::vector<std::string> SplitServerList(const std::string &text);

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_SERVER_LIST_H_
