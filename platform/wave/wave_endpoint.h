// Which endpoint a wave device argument (index, mapper or open handle) stands for, and the
// product-name field; shared by the wave and mixer functions. Any thread.
#ifndef PLATFORM_WAVE_WAVE_ENDPOINT_H_
#define PLATFORM_WAVE_WAVE_ENDPOINT_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/sound_endpoints/virtual_endpoint.h"
#include "platform/wave/wave_api.h"

namespace wave {

// Null for an index out of range or a handle of the other direction.
std::shared_ptr<sound_endpoints::VirtualEndpoint> EndpointFor(sound_endpoints::EndpointKind kind,
                                                              uintptr_t device);

// A product name in the wave functions' fixed field: cut to MAXPNAMELEN - 1 characters.
void CopyName(const std::string &name, wchar_t target[MAXPNAMELEN]);

} // namespace wave

#endif // PLATFORM_WAVE_WAVE_ENDPOINT_H_
