#include "platform/base/file_io.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/base/contained_folder.h"

namespace platform {
namespace {

class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("file_io_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(FileIoTest, AtomicWriteReplacesWholeFileOwnerOnly) {
  auto path = dir_ / "a";
  ASSERT_TRUE(writeFileAtomically(path, bytesFromString("first version, long")));
  ASSERT_TRUE(writeFileAtomically(path, bytesFromString("second")));
  auto read = readFile(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(stringFromBytes(*read), "second");
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // no temporary file is left beside it
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
}

TEST_F(FileIoTest, ExclusiveCreateRefusesExistingFile) {
  auto path = dir_ / "b";
  ASSERT_TRUE(createFileExclusively(path, bytesFromString("x")));
  auto again = createFileExclusively(path, bytesFromString("y"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code(), EEXIST);
  EXPECT_EQ(stringFromBytes(*readFile(path)), "x");
}

TEST_F(FileIoTest, MissingFileIsAnError) {
  auto read = readFile(dir_ / "missing");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().domain(), kPosixErrorDomain);
  EXPECT_EQ(read.error().code(), ENOENT);
}

TEST_F(FileIoTest, LockIsExclusiveBetweenHolders) {
  auto lockPath = dir_ / "lock";
  auto first = FileLock::acquire(lockPath);
  ASSERT_TRUE(first);
  // A second descriptor on the same file cannot take the lock while the first holds it.
  int fd = ::open(lockPath.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
  { auto released = std::move(*first); }
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}

// The lock taken through a folder is the same lock as by path; a link or anything else that is not
// a regular file at the name is refused, and nothing is made where a link points.
TEST_F(FileIoTest, LockInAFolderIsTheSameLockAndFollowsNoLink) {
  auto folder = ContainedFolder::open(dir_);
  ASSERT_TRUE(folder);
  {
    auto held = FileLock::acquire(*folder, "lock");
    ASSERT_TRUE(held);
    int fd = ::open((dir_ / "lock").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
  }
  EXPECT_TRUE(FileLock::acquire(dir_ / "lock"));

  std::filesystem::create_symlink(dir_ / "target", dir_ / "linked");
  std::filesystem::create_directory(dir_ / "folder");
  const struct {
    const char* name;
    int code;
  } refused[] = {{"linked", ELOOP}, {"folder", EISDIR}, {"../lock", EINVAL}};
  for (const auto& c : refused) {
    auto lock = FileLock::acquire(*folder, c.name);
    ASSERT_FALSE(lock) << c.name;
    EXPECT_EQ(lock.error().code(), c.code) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "target"));
}

}  // namespace
}  // namespace platform
