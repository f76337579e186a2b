// Staging as a standard user on current Windows sees it: the system
// directory refuses new files, so the tools go to the per-user folder. Runs
// in a prefix whose system directories no Wine process can write.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "files/paths.h"
#include "tools/tool_images.h"

namespace varnock {
namespace {

using test_files::Bytes;
using test_files::kSmallImage;
using test_files::ReadBytes;
using test_files::WriteBytes;

FILETIME LastWriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

class StandardUserStaging : public ::testing::Test {
 protected:
  // Every case rests on the condition: it is checked, not assumed.
  void SetUp() override {
    const std::string probe = SystemDirectoryPath() + "varnock-write-check.tmp";
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    ASSERT_EQ(file, INVALID_HANDLE_VALUE) << "the system directory takes new files";
    ASSERT_EQ(error, DWORD{ERROR_ACCESS_DENIED});
    DeleteFileA(userPath_.c_str());
  }
  void TearDown() override { DeleteFileA(userPath_.c_str()); }

  const std::string name_ = "varnock-standard-user.bin";
  const std::string userPath_ = PerUserToolDirectoryPath() + name_;
};

TEST_F(StandardUserStaging, PerUserFolderIsVarnockInLocalAppData) {
  const char* localAppData = std::getenv("LOCALAPPDATA");
  ASSERT_NE(localAppData, nullptr);
  EXPECT_EQ(PerUserToolDirectoryPath(), std::string(localAppData) + "\\Varnock\\");
}

TEST_F(StandardUserStaging, StagesIntoThePerUserFolderAndNothingIntoTheSystemDirectory) {
  const StagedTool staged = StageToolImage(kSmallImage, name_);
  EXPECT_EQ(staged.perUserPath, userPath_);
  EXPECT_TRUE(staged.failures.empty());
  EXPECT_EQ(ReadBytes(userPath_), kSmallImage);
  EXPECT_FALSE(PathExists(SystemDirectoryPath() + name_));
}

// The per-user copy is ours alone, so one that differs from the image is
// replaced; one that equals it is left as it is.
TEST_F(StandardUserStaging, ReplacesACopyThatDiffersFromTheImage) {
  Bytes sameSize = kSmallImage;
  sameSize[5] ^= 0xFF;
  const struct {
    const char* what;
    Bytes content;
  } cases[] = {
      {"truncated", Bytes(kSmallImage.begin(), kSmallImage.begin() + 4)},
      {"empty", Bytes{}},
      {"same size, other bytes", sameSize},
      {"longer", Bytes(kSmallImage.size() + 1, 0x90)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(userPath_, c.content);
    EXPECT_EQ(StageToolImage(kSmallImage, name_).perUserPath, userPath_);
    EXPECT_EQ(ReadBytes(userPath_), kSmallImage);
  }
  // An equal copy is not written again.
  HANDLE file =
      CreateFileA(userPath_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const FILETIME old{0x10000000, 0x01C00000};  // a date long past, unlike any write now
  SetFileTime(file, nullptr, nullptr, &old);
  CloseHandle(file);
  EXPECT_EQ(StageToolImage(kSmallImage, name_).perUserPath, userPath_);
  const FILETIME after = LastWriteTime(userPath_);
  EXPECT_EQ(CompareFileTime(&after, &old), 0);
}

// Where neither folder can take the image, both are named with the reasons.
TEST_F(StandardUserStaging, NamesBothFoldersWhenNeitherTakesTheImage) {
  const std::string blocker = userPath_;
  ASSERT_TRUE(CreateDirectoryA(blocker.c_str(), nullptr));  // a folder where the copy would go
  const StagedTool staged = StageToolImage(kSmallImage, name_);
  RemoveDirectoryA(blocker.c_str());
  EXPECT_TRUE(staged.perUserPath.empty());
  ASSERT_EQ(staged.failures.size(), 2u);
  const std::string systemDirectory = SystemDirectoryPath();
  EXPECT_EQ(staged.failures[0].folder, systemDirectory.substr(0, systemDirectory.size() - 1));
  EXPECT_EQ(staged.failures[0].error, DWORD{ERROR_ACCESS_DENIED});
  EXPECT_EQ(staged.failures[1].folder + "\\", PerUserToolDirectoryPath());
  EXPECT_NE(staged.failures[1].error, 0u);
}

}  // namespace
}  // namespace varnock
