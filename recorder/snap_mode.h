// The quality preset of a call recording (a snap), passed through from the page by number. A
// plain value.
#ifndef RECORDER_SNAP_MODE_H_
#define RECORDER_SNAP_MODE_H_

#include <cstdint>

namespace voip {

enum VoipSnapMode : int32_t {};

} // namespace voip

#endif // RECORDER_SNAP_MODE_H_
