#include "base/pathname.h"

#include <gtest/gtest.h>

namespace talk_base {
namespace {

TEST(PathnameTest, SplitsPathTextIntoFolderBaseNameAndExtension) {
  struct Case {
    const char *text;
    const char *folder;
    const char *basename;
    const char *extension;
    const char *whole;
  } cases[] = {
      {"/home/user/b.txt", "/home/user/", "b", ".txt", "/home/user/b.txt"},
      {"C:/a/b.txt", "C:/a/", "b", ".txt", "C:/a/b.txt"},
      {"C:\\a\\b.txt", "C:\\a\\", "b", ".txt", "C:\\a\\b.txt"},
      {"mixed\\dir/archive.tar.gz", "mixed\\dir/", "archive.tar", ".gz",
       "mixed\\dir/archive.tar.gz"},
      {"/home/.profile", "/home/", ".profile", "", "/home/.profile"},
      {"name", "", "name", "", "name"},
      {"name.", "", "name", ".", "name."},
      {"/only/folder/", "/only/folder/", "", "", "/only/folder/"},
      {"/", "/", "", "", "/"},
      {"", "", "", "", "./"},
  };
  for (const Case &c : cases) {
    Pathname path(c.text);
    EXPECT_EQ(c.folder, path.folder()) << c.text;
    EXPECT_EQ(c.basename, path.basename()) << c.text;
    EXPECT_EQ(c.extension, path.extension()) << c.text;
    EXPECT_EQ(c.whole, path.pathname()) << c.text;
  }
}

TEST(PathnameTest, JoinsFolderAndFileNameAddingTheDelimiterOnlyWhenMissing) {
  struct Case {
    const char *folder;
    const char *filename;
    const char *whole;
  } cases[] = {
      {"/data", "calls.json", "/data/calls.json"},
      {"/data/", "calls.json", "/data/calls.json"},
      {"C:\\data\\", "calls.json", "C:\\data\\calls.json"},
      {"", "calls.json", "calls.json"},
      {"/data", "", "/data/"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.whole, Pathname(c.folder, c.filename).pathname())
        << c.folder << " + " << c.filename;
  }
}

TEST(PathnameTest, AppendsFoldersAndFindsTheParent) {
  Pathname path;
  path.SetFolder("/var");
  path.AppendFolder("lib");
  path.AppendFolder("telvo/");
  EXPECT_EQ("/var/lib/telvo/", path.folder());
  EXPECT_EQ("/var/lib/", path.parent_folder());

  struct Case {
    const char *folder;
    const char *parent;
  } cases[] = {{"/a/b/", "/a/"}, {"/a/", "/"}, {"/", ""}, {"a/", ""}, {"", ""}};
  for (const Case &c : cases) {
    Pathname folder;
    folder.SetFolder(c.folder);
    EXPECT_EQ(c.parent, folder.parent_folder()) << c.folder;
  }
}

TEST(PathnameTest, RefusesSeparatorsInNamesAndDotsInsideExtensions) {
  Pathname path("/a/file.txt");
  EXPECT_FALSE(path.SetBasename("x/y"));
  EXPECT_FALSE(path.SetBasename("x\\y"));
  EXPECT_FALSE(path.SetExtension(".tar.gz"));
  EXPECT_FALSE(path.SetExtension("a/b"));
  EXPECT_EQ("/a/file.txt", path.pathname());

  EXPECT_TRUE(path.SetExtension("log"));
  EXPECT_EQ(".log", path.extension());
  EXPECT_TRUE(path.SetExtension(""));
  EXPECT_EQ("/a/file", path.pathname());

  // A refused extension leaves the base name as it was.
  EXPECT_FALSE(path.SetFilename("new.a\\b"));
  EXPECT_EQ("file", path.basename());
}

TEST(PathnameTest, ClearsAndComparesByWholeText) {
  Pathname path("/a/b.c");
  EXPECT_FALSE(path.empty());
  EXPECT_FALSE(path.IsFolder());
  EXPECT_EQ(Pathname("/a/", "b.c"), path);
  path.clear();
  EXPECT_TRUE(path.empty());
  EXPECT_TRUE(path.IsFolder());
  EXPECT_EQ("./", path.pathname());
}

TEST(PathnameTest, ReadsTheDriveOfAWindowsPath) {
  char drive[4];
  EXPECT_TRUE(Pathname("C:\\x\\y.txt").GetDrive(drive, sizeof(drive)));
  EXPECT_STREQ("C:\\", drive);
  EXPECT_FALSE(Pathname("/usr/lib/x").GetDrive(drive, sizeof(drive)));
  EXPECT_FALSE(Pathname("C:\\x\\y.txt").GetDrive(drive, 3));
  EXPECT_FALSE(Pathname("C:y").GetDrive(drive, sizeof(drive)));
}

} // namespace
} // namespace talk_base
