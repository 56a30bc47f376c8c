// What the end-to-end tests read of a call's audio: a speaker file's level and the audio figures
// of a side's statistics record (protoc's text of it). Test thread.
#ifndef TOOLS_CALL_DRIVER_AUDIO_RECORD_CHECK_H_
#define TOOLS_CALL_DRIVER_AUDIO_RECORD_CHECK_H_

#include <string>

namespace call_driver {

// The upload among the driver's decoded uploads ("# upload " sections) whose record names
// `peer_line` (e.g. `peer: "bob@x"`); empty when none does.
std::string UploadNaming(const std::string &uploads, const std::string &peer_line);

// An item of the record's audio statistics ("stat_a" what the side played, "stat_b" what it
// captured and sent after processing; item 5 the RMS); -1 when the record has none.
long AudioStatItem(const std::string &record, const std::string &group, int item);

// The RMS of a speaker file from its first to its last sound; 0 when unread or silent.
double SoundRms(const std::string &wav);

} // namespace call_driver

#endif // TOOLS_CALL_DRIVER_AUDIO_RECORD_CHECK_H_
