#include "platform/ext/host/picture_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/tests/test_support.h"

namespace platform {
namespace {

using test_support::TempFolder;

// sysfs: no file can be made in it, whoever asks.
constexpr const char* kFolderTakingNoFile = "/sys/kernel";

TEST(PictureFolder, AFolderThatCanTakeThePicturesIsMadeOrFoundElseItIsRefusedWithTheReason) {
  TempFolder folder;
  std::ofstream(folder / "plain.txt") << "x";
  struct Case {
    std::filesystem::path path;
    bool create;
    const char* says;  // nothing when usable
  };
  std::vector<Case> cases = {
      {folder.path(), false, nullptr},
      {folder / "new" / "pictures", true, nullptr},
      {folder / "missing", false, "no folder to write it in"},
      {folder / "plain.txt" / "pictures", true, "the folder cannot be made: "},
      {folder / "plain.txt", true, " is not a folder"},
      {folder / "plain.txt", false, " is not a folder"},
  };
  // A folder that takes no file although write access is granted to root.
  if (std::filesystem::is_directory(kFolderTakingNoFile))
    cases.push_back({kFolderTakingNoFile, false, "the folder cannot be written in: "});
  for (const auto& c : cases) {
    auto prepared = preparePictureFolder(c.path, c.create);
    if (!c.says) {
      EXPECT_TRUE(prepared.ok()) << c.path << ": " << prepared.error().description();
      EXPECT_TRUE(std::filesystem::is_directory(c.path)) << c.path;
      continue;
    }
    ASSERT_FALSE(prepared.ok()) << c.path;
    EXPECT_NE(prepared.error().localizedDescription().find(c.says), std::string::npos)
        << c.path << ": " << prepared.error().localizedDescription();
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "missing")) << "made only when asked";
  // The check leaves nothing behind in a folder it accepted.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"new", "plain.txt"}));
}

}  // namespace
}  // namespace platform
