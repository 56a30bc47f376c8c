// What the end-to-end tests read of a call's audio: a speaker file's level and the audio figures
// of a side's statistics record (protoc's text of it), and its video figures. Test thread.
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

// A field of a group of the record's video statistics ("stat_a": what the side decoded, "item_4"
// the frames; "retransmit": what it re-sent for the peer, "counter_1" the packets asked for,
// "counter_2" those answered, "counter_3" the bytes); -1 when the record has none.
long VideoStatField(const std::string &record, const std::string &group, const std::string &field);

// The frames the side's view was given, from the histogram of the intervals between them; 0
// when none.
long FramesShown(const std::string &record);

// The RMS of a speaker file from its first to its last sound; 0 when unread or silent.
double SoundRms(const std::string &wav);

} // namespace call_driver

#endif // TOOLS_CALL_DRIVER_AUDIO_RECORD_CHECK_H_
