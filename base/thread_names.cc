/*
 * Finds a thread's priority by searching one of two fixed tables for an entry that its name starts
 * with. The queue and media lookups share the search but differ on a miss: the first answers
 * normal, the second nullopt. The stored form of a name is built here too.
 */
#include "base/thread_names.h"

#include <cstring>

#include "base/platform_thread.h"

namespace talk_base {
namespace {

struct NamedPriority {
  const char *name;
  std::optional<int> priority; // nullopt: no thread of this name
};

// No entry here is the start of another, so the order does not affect the result. An entry that
// extends an existing one, such as "v.dec.x" beside "v.dec", would have to stand before it to be
// found.
const NamedPriority kQueueThreads[] = {
    {"voip.w", kThreadPriorityAboveNormal},
    {"voip.s", kThreadPriorityAboveNormal},
    {"voip.net", kThreadPriorityAboveNormal},
    {"m.facerec", kThreadPriorityNormal},
    {"m.urho", kThreadPriorityNormal},
    {"m.mp4async", kThreadPriorityBelowNormal},
    {"v.dec", kThreadPriorityBelowNormal},
    {"v.capturer", kThreadPriorityNormal},
    {"v.oglbufmgr", kThreadPriorityNormal},
    {"v.encoder", kThreadPriorityNormal},
    {"network", kThreadPriorityAboveNormal},
    {"callstat", kThreadPriorityBelowNormal},
    {"snapreenc.w", kThreadPriorityBelowNormal},
    {"snapreenc.s", kThreadPriorityNormal},
    {"taskexec", std::nullopt},
};

const NamedPriority kMediaThreads[] = {
    {"a.playout", kThreadPriorityHighest},
    {"a.record", kThreadPriorityHighest},
    {"a.playrec", kThreadPriorityHighest},
    {"a.r.mic.vol", kThreadPriorityAboveNormal},
    {"a.w.mic.vol", kThreadPriorityAboveNormal},
    {"v.cap.desktop", kThreadPriorityAboveNormal},
    {"v.cap.virtual", kThreadPriorityAboveNormal},
    {"v.cap.camera", kThreadPriorityAboveNormal},
    {"v.h264e.sw", kThreadPriorityNormal},
    {"render.buf", kThreadPriorityNormal},
    {"draw", kThreadPriorityHighest},
    {"trace", kThreadPriorityHighest},
    {"timer", kThreadPriorityHighest},
    {"cpu", kThreadPriorityNormal},
};

constexpr size_t kMaxStoredNameLength = 255;

template <size_t N>
const NamedPriority *FindByPrefix(const NamedPriority (&table)[N], const std::string &name) {
  for (const NamedPriority &entry : table) {
    // The match need not end at a dot: "v.decoder" also takes the entry "v.dec". A name shorter
    // than the entry, even an empty one, compares unequal.
    if (name.compare(0, std::strlen(entry.name), entry.name) == 0)
      return &entry;
  }
  return nullptr;
}

} // namespace

std::optional<int> QueueThreadPriorityForName(const std::string &name) {
  const NamedPriority *entry = FindByPrefix(kQueueThreads, name);
  // "taskexec" is found but carries nullopt, so it does not fall back to normal as an unknown name
  // does.
  return entry ? entry->priority : kThreadPriorityNormal;
}

std::optional<int> MediaThreadPriorityForName(const std::string &name) {
  const NamedPriority *entry = FindByPrefix(kMediaThreads, name);
  return entry ? entry->priority : std::nullopt;
}

std::string StoredThreadName(const std::string &name) {
  return ("#" + name).substr(0, kMaxStoredNameLength);
}

} // namespace talk_base
