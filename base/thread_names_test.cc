/*
 * Pins the name lookups row by row, with each name tried in both tables, and the form of stored
 * names.
 */
#include "base/thread_names.h"

#include <gtest/gtest.h>

namespace talk_base {
namespace {

TEST(ThreadNamesTest, PrioritiesByName) {
  struct Case {
    const char *name;
    std::optional<int> queue_priority;
    std::optional<int> media_priority;
  };
  // Priorities are written as plain numbers, so a changed constant fails here as well as a changed
  // table. Media names give 0 in the queue column because that table does not know them. "voip"
  // and the empty name are shorter than the entries they might resemble and match nothing.
  const Case cases[] = {
      {"voip.w", 1, std::nullopt},
      {"voip.w.extra", 1, std::nullopt},
      {"voip.s", 1, std::nullopt},
      {"voip.net", 1, std::nullopt},
      {"network", 1, std::nullopt},
      {"callstat", -1, std::nullopt},
      {"v.dec", -1, std::nullopt},
      {"m.mp4async", -1, std::nullopt},
      {"snapreenc.w", -1, std::nullopt},
      {"snapreenc.s", 0, std::nullopt},
      {"v.encoder", 0, std::nullopt},
      {"taskexec", std::nullopt, std::nullopt},
      {"no such thread", 0, std::nullopt},
      {"", 0, std::nullopt},
      {"voip", 0, std::nullopt},
      {"a.playout", 0, 2},
      {"a.record", 0, 2},
      {"a.playrec", 0, 2},
      {"a.r.mic.vol", 0, 1},
      {"a.w.mic.vol", 0, 1},
      {"v.cap.desktop", 0, 1},
      {"v.cap.camera", 0, 1},
      {"v.h264e.sw", 0, 0},
      {"v.h264e.sw.0", 0, 0},
      {"v.h264e.sw.9", 0, 0},
      {"render.buf", 0, 0},
      {"draw", 0, 2},
      {"trace", 0, 2},
      {"timer", 0, 2},
      {"cpu", 0, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(QueueThreadPriorityForName(c.name), c.queue_priority) << '"' << c.name << '"';
    EXPECT_EQ(MediaThreadPriorityForName(c.name), c.media_priority) << '"' << c.name << '"';
  }
}

TEST(ThreadNamesTest, StoredNameHasAHashInFrontAndAtMost255Characters) {
  EXPECT_EQ(StoredThreadName("voip.w"), "#voip.w");
  EXPECT_EQ(StoredThreadName(""), "#");
  // "#" and 300 characters make 301; the cut to 255 leaves the "#" and 254 of them.
  const std::string stored = StoredThreadName(std::string(300, 'x'));
  EXPECT_EQ(stored, "#" + std::string(254, 'x'));
}

} // namespace
} // namespace talk_base
