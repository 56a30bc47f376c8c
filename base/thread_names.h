// The names of the engine's threads and the priorities they take from them. A name matches a
// table entry when it starts with it ("v.h264e.sw.3" is "v.h264e.sw"); the first match decides.
// Pure lookups, any thread.
#ifndef BASE_THREAD_NAMES_H_
#define BASE_THREAD_NAMES_H_

#include <optional>
#include <string>

namespace talk_base {

// Priority of a message-queue thread (talk_base::Thread) of that name: the table's, or normal
// for a name the table does not know; nullopt for "taskexec", which gets no thread at all.
std::optional<int> QueueThreadPriorityForName(const std::string &name);

// Priority of a media-layer thread (webrtc::ThreadWrapper) of that name; nullopt for a name the
// table does not know, which gets no thread.
std::optional<int> MediaThreadPriorityForName(const std::string &name);

// The name a named thread stores: "#" and the given name, at most 255 characters in all.
std::string StoredThreadName(const std::string &name);

} // namespace talk_base

#endif // BASE_THREAD_NAMES_H_
