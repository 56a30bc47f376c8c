/*
 * Runs UnixFilesystem against real files in a temporary folder made for each test. The fixture
 * turns relative names into paths below that folder, and tests prepare entries with TempFolder or
 * raw system calls, act through the file system object, then check results by reading back or
 * calling stat. Links are created directly with symlink, so that following a link can be told from
 * handling the link itself. One test changes environment variables of the whole process and puts
 * them back at its end.
 */
#include "base/unix_filesystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "base/directory_iterator.h"
#include "base/file_stream.h"
#include "base/filesystem.h"
#include "testing/temp_folder.h"

namespace talk_base {
namespace {

// Holds the temporary folder and the object under test. Folder and File differ in the path form
// they build: "d/" given to Folder is a folder path, while "d" given to File is a file path even
// if a folder of that name exists. Several tests depend on this difference.
class UnixFilesystemTest : public ::testing::Test {
protected:
  // With an empty base, the helpers would build paths relative to the current directory. A fatal
  // failure here keeps the test body from running.
  void SetUp() override { ASSERT_FALSE(temp_.path().empty()); }

  Pathname Folder(const std::string &relative) const {
    Pathname folder;
    folder.SetFolder(temp_.path() + relative);
    return folder;
  }
  Pathname File(const std::string &relative) const { return Pathname(temp_.path() + relative); }
  // Returns a set because folder order is unspecified. An empty folder gives "." and "..", whereas
  // a folder that cannot be listed gives an empty set.
  std::set<std::string> List(const Pathname &folder) {
    std::set<std::string> names;
    DirectoryIterator entries;
    if (entries.Iterate(folder)) {
      // Iterate already stands on the first entry, so the name is read before Next is called.
      do
        names.insert(entries.Name());
      while (entries.Next());
    }
    return names;
  }

  TempFolder temp_;
  UnixFilesystem fs_;
};

// Covers one new level, two new levels in a single call, and a repeat on a folder that is already
// there.
TEST_F(UnixFilesystemTest, CreatesMissingParentsAndCountsAnExistingFolderAsCreated) {
  ASSERT_TRUE(fs_.CreateFolder(Folder("x/")));
  EXPECT_TRUE(fs_.CreateFolder(Folder("x/y/z/")));
  EXPECT_TRUE(fs_.IsFolder(Folder("x/y/")));
  EXPECT_TRUE(fs_.IsFolder(Folder("x/y/z/")));
  EXPECT_TRUE(fs_.CreateFolder(Folder("x/y/z/")));

  ASSERT_TRUE(temp_.WriteFile("plain", "p"));
  // The trailing slash on a plain file makes stat fail with ENOTDIR, not ENOENT, so CreateFolder
  // gives up before trying a parent or mkdir. The next line fails the same way one level deeper.
  EXPECT_FALSE(fs_.CreateFolder(Folder("plain/")));
  EXPECT_FALSE(fs_.CreateFolder(Folder("plain/below/")));
  // Refused for its form alone: the path does not end as a folder, although its parent exists.
  EXPECT_FALSE(fs_.CreateFolder(File("x/not_a_folder_path")));
  EXPECT_FALSE(fs_.CreateFolder(Pathname()));
}

// Each row expects exactly one of the three answers to be true. "f.txt/below" has a file where a
// folder is needed, so it covers ENOTDIR, the second error that IsAbsent accepts.
TEST_F(UnixFilesystemTest, TellsFilesFoldersAndAbsentPathsApart) {
  ASSERT_TRUE(temp_.WriteFile("f.txt", "12345"));
  ASSERT_TRUE(fs_.CreateFolder(Folder("d/")));
  struct Case {
    Pathname path;
    bool file, folder, absent;
  } cases[] = {
      {File("f.txt"), true, false, false},
      {Folder("d/"), false, true, false},
      {File("missing"), false, false, true},
      {File("f.txt/below"), false, false, true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.file, fs_.IsFile(c.path)) << c.path.pathname();
    EXPECT_EQ(c.folder, fs_.IsFolder(c.path)) << c.path.pathname();
    EXPECT_EQ(c.absent, fs_.IsAbsent(c.path)) << c.path.pathname();
  }
  size_t size = 0;
  EXPECT_TRUE(fs_.GetFileSize(File("f.txt"), &size));
  EXPECT_EQ(5u, size);
  EXPECT_FALSE(fs_.GetFileSize(File("missing"), &size));
}

TEST_F(UnixFilesystemTest, ReportsTheFullSizeOfFilesPastFourGigabytes) {
  const std::string name = temp_.path() + "sparse";
  // 5 GiB is 5368709120 bytes, past the 32-bit limit of 4294967296; a size cut to 32 bits would
  // read 1073741824. The shift is done in off_t because the result does not fit a 32-bit int.
  const off_t five_gib = off_t{5} << 30;
  ASSERT_TRUE(temp_.WriteFile("sparse", ""));
  // truncate extends the empty file without writing data, so the test needs little real space
  // where sparse files are supported.
  if (truncate(name.c_str(), five_gib) != 0)
    GTEST_SKIP() << "the temporary file system cannot hold a sparse 5 GiB file";
  size_t size = 0;
  ASSERT_TRUE(fs_.GetFileSize(File("sparse"), &size));
  EXPECT_EQ(static_cast<size_t>(five_gib), size);
  DirectoryIterator entries;
  ASSERT_TRUE(entries.Iterate(Folder("")));
  // Next returning false ends the test with a failure, so a missing entry cannot make this loop
  // endless.
  while (entries.Name() != "sparse")
    ASSERT_TRUE(entries.Next());
  EXPECT_EQ(static_cast<uint64_t>(five_gib), entries.FileSize());
}

// The link points to a folder, yet must be listed as a link and not as a directory. Code that
// walks a tree by IsDirectory therefore does not descend through it.
TEST_F(UnixFilesystemTest, ListsEntriesWithDotsAndDescribesLinksAsThemselves) {
  ASSERT_TRUE(temp_.WriteFile("a.txt", "abc"));
  ASSERT_TRUE(fs_.CreateFolder(Folder("sub/")));
  ASSERT_EQ(0, symlink((temp_.path() + "sub").c_str(), (temp_.path() + "link").c_str()));
  EXPECT_EQ((std::set<std::string>{".", "..", "a.txt", "sub", "link"}), List(Folder("")));

  DirectoryIterator entries;
  ASSERT_TRUE(entries.Iterate(Folder("")));
  do {
    if (entries.Name() == "a.txt") {
      EXPECT_FALSE(entries.IsDirectory());
      EXPECT_EQ(3u, entries.FileSize());
      EXPECT_GT(entries.FileModifyTime(), 0);
    }
    if (entries.Name() == "sub") {
      EXPECT_TRUE(entries.IsDirectory());
    }
    if (entries.Name() == "link") {
      EXPECT_FALSE(entries.IsDirectory());
      EXPECT_TRUE(entries.IsSymbolicLink());
    }
  } while (entries.Next());
  // A finished walk keeps answering false, and so does one whose Iterate failed.
  EXPECT_FALSE(entries.Next());
  EXPECT_FALSE(entries.Iterate(Folder("missing/")));
  EXPECT_FALSE(entries.Next());
}

TEST_F(UnixFilesystemTest, DeleteFileRefusesFoldersAndRemovesLinksNotTheirTargets) {
  ASSERT_TRUE(fs_.CreateFolder(Folder("d/")));
  ASSERT_TRUE(temp_.WriteFile("d/keep", "k"));
  // This path has file form, so the lstat type check has to refuse it. The folder form on the next
  // line is refused before lstat is called.
  EXPECT_FALSE(fs_.DeleteFile(File("d")));
  EXPECT_FALSE(fs_.DeleteFile(Folder("d/")));
  EXPECT_TRUE(fs_.IsFolder(Folder("d/")));

  ASSERT_EQ(0, symlink((temp_.path() + "d/keep").c_str(), (temp_.path() + "link").c_str()));
  EXPECT_TRUE(fs_.DeleteFile(File("link")));
  // The link is gone while its target still has its content, as unlink acts on the entry named.
  EXPECT_EQ("k", temp_.ReadFile("d/keep"));
  EXPECT_FALSE(fs_.DeleteFile(File("link")));
}

// The tree holds a link to a second temporary folder. Deleting the tree must remove that link and
// leave the file behind it untouched.
TEST_F(UnixFilesystemTest, DeletesFolderTreesWithoutFollowingLinksOutOfThem) {
  TempFolder outside;
  ASSERT_TRUE(outside.WriteFile("precious", "p"));
  ASSERT_TRUE(fs_.CreateFolder(Folder("tree/a/b/")));
  ASSERT_TRUE(temp_.WriteFile("tree/top", "1"));
  ASSERT_TRUE(temp_.WriteFile("tree/a/b/deep.bin", "2"));
  ASSERT_EQ(0, symlink(outside.path().c_str(), (temp_.path() + "tree/a/out").c_str()));

  // rmdir refuses a folder with entries, so the tree is still complete for the next call.
  EXPECT_FALSE(fs_.DeleteEmptyFolder(Folder("tree/")));
  EXPECT_TRUE(fs_.DeleteFolderContents(Folder("tree/")));
  EXPECT_EQ((std::set<std::string>{".", ".."}), List(Folder("tree/")));
  EXPECT_TRUE(fs_.DeleteFolderAndContents(Folder("tree/")));
  EXPECT_TRUE(fs_.IsAbsent(Folder("tree/")));
  EXPECT_EQ("p", outside.ReadFile("precious"));
  // A folder that cannot be listed has nothing to delete.
  EXPECT_TRUE(fs_.DeleteFolderContents(Folder("missing/")));
  EXPECT_FALSE(fs_.DeleteFolderAndContents(Folder("missing/")));
}

TEST_F(UnixFilesystemTest, MovesAndCopiesWithoutReplacingTargets) {
  ASSERT_TRUE(temp_.WriteFile("a", "alpha"));
  ASSERT_TRUE(temp_.WriteFile("b", "beta"));
  // The copy fails when opening the target, before anything is written or removed, so "b" must
  // keep its text.
  EXPECT_FALSE(fs_.CopyFile(File("a"), File("b")));
  EXPECT_EQ("beta", temp_.ReadFile("b"));
  EXPECT_TRUE(fs_.CopyFile(File("a"), File("c")));
  EXPECT_EQ("alpha", temp_.ReadFile("c"));
  // The source is opened first, so a missing one leaves no empty target behind.
  EXPECT_FALSE(fs_.CopyFile(File("missing"), File("d")));
  EXPECT_TRUE(fs_.IsAbsent(File("d")));

  // Both names lie in one file system, so the moves here go through the rename and not the copy.
  // The existing target must stop it.
  EXPECT_FALSE(fs_.MoveFile(File("a"), File("b")));
  EXPECT_TRUE(fs_.MoveFile(File("a"), File("moved")));
  EXPECT_TRUE(fs_.IsAbsent(File("a")));
  EXPECT_EQ("alpha", temp_.ReadFile("moved"));

  ASSERT_TRUE(fs_.CreateFolder(Folder("src/inner/")));
  ASSERT_TRUE(temp_.WriteFile("src/inner/x", "x"));
  // "moved" is a file, which MoveFolder refuses before any rename.
  EXPECT_FALSE(fs_.MoveFolder(File("moved"), Folder("dst/")));
  EXPECT_TRUE(fs_.MoveFolder(Folder("src/"), Folder("dst/")));
  EXPECT_EQ("x", temp_.ReadFile("dst/inner/x"));
  EXPECT_TRUE(fs_.IsAbsent(Folder("src/")));
  ASSERT_TRUE(fs_.CreateFolder(Folder("other/")));
  // rename alone could replace an empty folder, so refusing an existing target is a rule to be
  // checked here as well.
  EXPECT_FALSE(fs_.MoveFolder(Folder("other/"), Folder("dst/")));
}

// The folder copy behind a move across devices, reached through a subclass.
class CopyingFilesystem : public UnixFilesystem {
public:
  using UnixFilesystem::CopyFolder;
};

// The linked file lies outside the source tree. The copy must hold a link of its own, not the
// content of that file.
TEST_F(UnixFilesystemTest, CopiesFolderTreesKeepingLinksAsLinks) {
  CopyingFilesystem fs;
  TempFolder outside;
  ASSERT_TRUE(outside.WriteFile("secret", "s"));
  ASSERT_TRUE(fs.CreateFolder(Folder("src/a/")));
  ASSERT_TRUE(temp_.WriteFile("src/top", "1"));
  ASSERT_TRUE(temp_.WriteFile("src/a/inner", "2"));
  ASSERT_EQ(0, symlink((outside.path() + "secret").c_str(), (temp_.path() + "src/ln").c_str()));

  EXPECT_TRUE(fs.CopyFolder(Folder("src/"), Folder("copy/")));
  EXPECT_EQ("1", temp_.ReadFile("copy/top"));
  EXPECT_EQ("2", temp_.ReadFile("copy/a/inner"));
  struct stat status;
  // stat would follow the link and describe the file behind it, hiding whether a link was kept.
  ASSERT_EQ(0, lstat((temp_.path() + "copy/ln").c_str(), &status));
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  // A second copy meets existing targets.
  EXPECT_FALSE(fs.CopyFolder(Folder("src/"), Folder("copy/")));
}

TEST_F(UnixFilesystemTest, CreatesPrivateFilesOnlyWhenAbsent) {
  ASSERT_TRUE(fs_.CreatePrivateFile(File("key")));
  struct stat status;
  ASSERT_EQ(0, stat((temp_.path() + "key").c_str(), &status));
  EXPECT_EQ(0600u, status.st_mode & 0777);
  EXPECT_FALSE(fs_.CreatePrivateFile(File("key")));
  // The link points to a name that does not exist. Creating through it would make "elsewhere", so
  // both the refusal and the continued absence of "elsewhere" are checked.
  ASSERT_EQ(0, symlink((temp_.path() + "elsewhere").c_str(), (temp_.path() + "ln").c_str()));
  EXPECT_FALSE(fs_.CreatePrivateFile(File("ln")));
  EXPECT_TRUE(fs_.IsAbsent(File("elsewhere")));
}

// The file has just been written, so each time should lie near the present. The margin of 60
// seconds allows for slow runs and coarse clocks.
TEST_F(UnixFilesystemTest, AnswersFileTimesForTheThreeKindsOnly) {
  ASSERT_TRUE(temp_.WriteFile("t", "t"));
  const time_t now = time(nullptr);
  for (FileTimeType kind : {FTT_CREATED, FTT_MODIFIED, FTT_ACCESSED}) {
    time_t when = 0;
    EXPECT_TRUE(fs_.GetFileTime(File("t"), kind, &when)) << kind;
    EXPECT_LE(std::abs(static_cast<long>(now - when)), 60L) << kind;
  }
  time_t when = 0;
  // The value 3 lies past FTT_ACCESSED and must be refused although the file exists.
  EXPECT_FALSE(fs_.GetFileTime(File("t"), static_cast<FileTimeType>(3), &when));
  EXPECT_FALSE(fs_.GetFileTime(File("missing"), FTT_MODIFIED, &when));
}

TEST_F(UnixFilesystemTest, PlacesTemporaryAndApplicationFoldersFromTheEnvironment) {
  const char *old_tmpdir = getenv("TMPDIR");
  // Copied into a string at once, because the later setenv may invalidate the pointer that getenv
  // returned.
  const std::string saved_tmpdir = old_tmpdir != nullptr ? old_tmpdir : "";
  const char *old_data = getenv("XDG_DATA_HOME");
  const std::string saved_data = old_data != nullptr ? old_data : "";
  // Given without a trailing slash, so the expected "tmp/calls/" also shows that
  // GetTemporaryFolder adds the delimiter.
  setenv("TMPDIR", (temp_.path() + "tmp").c_str(), 1);
  setenv("XDG_DATA_HOME", (temp_.path() + "data").c_str(), 1);

  Pathname folder;
  const std::string append = "calls";
  EXPECT_TRUE(fs_.GetTemporaryFolder(folder, false, &append));
  EXPECT_EQ(temp_.path() + "tmp/calls/", folder.pathname());
  // With create false the path is worked out but nothing is made on disk.
  EXPECT_TRUE(fs_.IsAbsent(folder));
  EXPECT_TRUE(fs_.GetTemporaryFolder(folder, true, &append));
  EXPECT_TRUE(fs_.IsFolder(folder));
  EXPECT_TRUE(fs_.IsTemporaryPath(File("tmp/calls/x")));
  EXPECT_FALSE(fs_.IsTemporaryPath(File("data/x")));

  std::string name = fs_.TempFilename(folder, "rec");
  EXPECT_EQ(0u, name.find(folder.pathname() + "rec")) << name;
  EXPECT_TRUE(fs_.IsFile(Pathname(name)));
  // The first call left its file in place, so a second call with the same prefix has to find
  // another name.
  EXPECT_NE(name, fs_.TempFilename(folder, "rec"));
  EXPECT_EQ("", fs_.TempFilename(Folder("missing/"), "rec"));

  fs_.SetOrganizationName("Org");
  fs_.SetApplicationName("App");
  EXPECT_TRUE(fs_.GetAppDataFolder(&folder));
  EXPECT_EQ(temp_.path() + "data/Org/App/", folder.pathname());
  EXPECT_TRUE(fs_.IsFolder(folder));

  Pathname app;
  ASSERT_TRUE(fs_.GetAppPathname(&app));
  // The name comes from the running executable, so renaming the test binary breaks this line and
  // the folder expected below.
  EXPECT_EQ("unix_filesystem_test", app.filename());
  EXPECT_TRUE(fs_.GetAppTempFolder(&folder));
  EXPECT_EQ(temp_.path() + "tmp/unix_filesystem_test/", folder.pathname());
  struct stat status;
  ASSERT_EQ(0, stat(folder.pathname().c_str(), &status));
  EXPECT_EQ(0700u, status.st_mode & 0777);
  // A folder that others may write into is not taken as ours.
  ASSERT_EQ(0, chmod(folder.pathname().c_str(), 0777));
  EXPECT_FALSE(fs_.GetAppTempFolder(&folder));

  // An empty saved text stands for a variable that was unset or empty; both end up unset.
  saved_tmpdir.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", saved_tmpdir.c_str(), 1);
  saved_data.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", saved_data.c_str(), 1);
}

TEST_F(UnixFilesystemTest, OpensFileStreamsAndAnswersDiskSpaceAndCurrentFolder) {
  std::unique_ptr<FileStream> stream(fs_.OpenFile(File("s.bin"), "wb"));
  ASSERT_TRUE(stream);
  EXPECT_EQ(SR_SUCCESS, stream->WriteAll("data", 4, nullptr, nullptr));
  // The stream is destroyed before the file is read back, so the check does not depend on bytes it
  // may still hold.
  stream.reset();
  EXPECT_EQ("data", temp_.ReadFile("s.bin"));
  EXPECT_EQ(nullptr, fs_.OpenFile(File("missing/s.bin"), "rb"));

  // Starts below zero so that the later check shows the call really stored a value.
  int64_t free_bytes = -1;
  EXPECT_TRUE(fs_.GetDiskFreeSpace(Folder(""), &free_bytes));
  EXPECT_GE(free_bytes, 0);
  EXPECT_FALSE(fs_.GetDiskFreeSpace(Folder(""), nullptr));
  EXPECT_FALSE(fs_.GetDiskFreeSpace(Folder("missing/"), &free_bytes));

  Pathname current = fs_.GetCurrentDirectory();
  EXPECT_TRUE(current.IsFolder());
  EXPECT_TRUE(fs_.IsFolder(current));
}

// The file name contains two-byte UTF-8 sequences, written as escapes so that the test does not
// depend on the source file's encoding.
TEST_F(UnixFilesystemTest, DefaultFilesystemIsOneInstanceAndOpensUtf8Paths) {
  EXPECT_EQ(Filesystem::EnsureDefaultFilesystem(), Filesystem::EnsureDefaultFilesystem());
  ASSERT_TRUE(temp_.WriteFile("\xC3\xA9t\xC3\xA9.txt", "summer"));
  FILE *file = OpenFileUtf8(temp_.path() + "\xC3\xA9t\xC3\xA9.txt", "rb");
  ASSERT_NE(nullptr, file);
  fclose(file);
  // The explicit length keeps the embedded null in the string. As a C string the name would end at
  // "a" and could open a different file, so it must be refused.
  EXPECT_EQ(nullptr, OpenFileUtf8(std::string("a\0b", 3), "rb"));
  EXPECT_TRUE(Filesystem::DeleteFile(File("\xC3\xA9t\xC3\xA9.txt")));
}

} // namespace
} // namespace talk_base
