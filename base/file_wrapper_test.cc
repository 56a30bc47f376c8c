#include "base/file_wrapper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/temp_folder.h"

namespace webrtc {
namespace {

TEST(FileWrapperTest, OpensWritesAndRefuses) {
  talk_base::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::unique_ptr<FileWrapper> file(FileWrapper::Create());
  EXPECT_FALSE(file->Write("x", 1)) << "nothing open";
  EXPECT_EQ(-1, file->WriteText("%d", 1));

  struct Case {
    std::string name;
    int result;
  };
  const Case cases[] = {{folder.path() + std::string(1025, 'n'), -1},
                        {folder.path() + "no/such/folder", -1},
                        {folder.path() + "report.txt", 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.result, file->OpenFile(c.name.c_str(), false, false, true)) << c.name;
    EXPECT_EQ(c.result == 0, file->Open()) << c.name;
  }
  ASSERT_EQ(0, file->WriteText("value %5d\n", -42));
  ASSERT_TRUE(file->Write("abc", 3));
  const std::string long_text(2000, 'x');
  ASSERT_EQ(0, file->WriteText("%s", long_text.c_str()));
  EXPECT_EQ(0, file->Flush());
  EXPECT_EQ(0, file->CloseFile());
  EXPECT_FALSE(file->Open());
  EXPECT_EQ("value   -42\nabc" + std::string(1023, 'x'), folder.ReadFile("report.txt"))
      << "formatted text is cut at 1023 characters";

  // Opening again truncates.
  ASSERT_EQ(0, file->OpenFile((folder.path() + "report.txt").c_str(), false, false, true));
  ASSERT_TRUE(file->Write("z", 1));
  file->CloseFile();
  EXPECT_EQ("z", folder.ReadFile("report.txt"));
}

} // namespace
} // namespace webrtc
