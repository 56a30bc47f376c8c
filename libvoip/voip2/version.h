// The client version text that the factory stores for the signalling data. Any thread.
#ifndef LIBVOIP_VOIP2_VERSION_H_
#define LIBVOIP_VOIP2_VERSION_H_

#include <string>

namespace voip2 {

void SetClientVersion(const std::string &version);

} // namespace voip2

#endif // LIBVOIP_VOIP2_VERSION_H_
