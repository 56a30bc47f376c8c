#include "base/long_path.h"

#include <unistd.h>

#include <climits>

#include <gtest/gtest.h>

#include "base/utf_conversion.h"

namespace {

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof(buffer)) != nullptr ? buffer : "";
}

TEST(LongPathTest, PathsComeOutAbsoluteAndNormalised) {
  const std::string cwd = CurrentFolder();
  ASSERT_FALSE(cwd.empty());
  const std::string parent = cwd.substr(0, cwd.rfind('/'));
  struct Case {
    std::string utf8;
    std::string expected;
  };
  const Case cases[] = {
      {"/var/lib/telvo", "/var/lib/telvo"},
      {"//var///lib/./telvo/", "/var/lib/telvo"},
      {"/var/lib/../log/x", "/var/log/x"},
      {"/..", "/"},
      {"/", "/"},
      {"calls/rec.mp4", cwd + "/calls/rec.mp4"},
      {"./a", cwd + "/a"},
      {"../a", (parent.empty() ? "" : parent) + "/a"},
      {"/tmp/\xD0\xB7\xD0\xB2\xD0\xBE\xD0\xBD\xD0\xBE\xD0\xBA.wav",
       "/tmp/\xD0\xB7\xD0\xB2\xD0\xBE\xD0\xBD\xD0\xBE\xD0\xBA.wav"},
      // A backslash is an ordinary file name character on Linux.
      {"/tmp/a\\b", "/tmp/a\\b"},
  };
  for (const Case &c : cases) {
    std::wstring path;
    ASSERT_TRUE(ToLongWindowsPath(c.utf8, &path)) << c.utf8;
    EXPECT_EQ(talk_base::ToUtf8(path), c.expected) << c.utf8;
  }
}

TEST(LongPathTest, RefusesPathsThatWouldNameAnotherFile) {
  const std::string cases[] = {"", std::string("/tmp/a\0b", 8), "/tmp/\xC3", "/tmp/\xFF.wav"};
  for (const std::string &utf8 : cases) {
    std::wstring path = L"unchanged";
    EXPECT_FALSE(ToLongWindowsPath(utf8, &path)) << utf8;
  }
}

} // namespace
