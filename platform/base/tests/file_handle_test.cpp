/*
 * Tests FileHandle reads on files written into a temporary folder. The folder is named by process
 * id and test name, and the destructor removes it. Reads are positional, by offset and length, so
 * the cases check clamping at the end of file, a file shrunk after opening, and eight threads
 * sharing one handle. fileHandleForReadingRegularFileAtPath must refuse anything but a regular
 * file, with POSIX error codes.
 */
#include "platform/base/file_handle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/file_io.h"

namespace {

using platform::FileHandle;

class FileHandleTest : public ::testing::Test {
 protected:
  FileHandleTest() {
    // The process id and test name keep concurrent runs and separate tests from sharing a folder.
    folder_ = std::filesystem::temp_directory_path() /
              ("file_handle_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  ~FileHandleTest() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path write(const std::string& name, const std::string& textOf) {
    const auto path = folder_ / name;
    EXPECT_TRUE(platform::writeFileAtomically(path, platform::Bytes(textOf.begin(), textOf.end())));
    return path;
  }

  std::filesystem::path folder_;
};

std::string textOf(const platform::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(FileHandleTest, ReadsRangesAndStopsAtTheEnd) {
  auto handle = FileHandle::fileHandleForReadingAtPath(write("f", "0123456789"));
  ASSERT_TRUE(handle);
  // seekToEndOfFile returns the file size, here 10 bytes.
  EXPECT_EQ(*(*handle)->seekToEndOfFile(), 10);
  // A read past the end is cut at the end: 8+100 gives "89", and a start at or past 10 gives empty
  // bytes, not an error. A length of INT64_MAX still returns the whole file.
  struct Case {
    std::int64_t offset, length;
    std::string expected;
  } cases[] = {{0, 10, "0123456789"}, {3, 4, "3456"}, {8, 100, "89"}, {10, 5, ""}, {50, 5, ""}, {0, 0, ""},
               {0, INT64_MAX, "0123456789"}};
  for (const auto& c : cases) {
    auto bytes = (*handle)->readDataAtOffset(c.offset, c.length);
    ASSERT_TRUE(bytes) << c.offset << "+" << c.length;
    EXPECT_EQ(textOf(*bytes), c.expected) << c.offset << "+" << c.length;
  }
  // A negative offset or a negative length is refused.
  EXPECT_FALSE((*handle)->readDataAtOffset(-1, 2));
  EXPECT_FALSE((*handle)->readDataAtOffset(0, -2));
}

TEST_F(FileHandleTest, AShrunkenFileGivesAShortReadNotAFault) {
  const auto path = write("f", std::string(100000, 'x'));
  auto handle = FileHandle::fileHandleForReadingAtPath(path);
  ASSERT_TRUE(handle);
  // The file shrinks from 100000 to 10 bytes after it was opened. A read of 1000 bytes from offset
  // 5 then returns the 5 bytes left.
  ASSERT_EQ(::truncate(path.c_str(), 10), 0);
  EXPECT_EQ(*(*handle)->seekToEndOfFile(), 10);
  auto bytes = (*handle)->readDataAtOffset(5, 1000);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 5u);
}

TEST_F(FileHandleTest, ThreadsReadOneHandleAtTheirOwnOffsets) {
  std::string content;
  for (int i = 0; i < 4096; ++i) content += static_cast<char>('a' + i % 26);
  auto handle = FileHandle::fileHandleForReadingAtPath(write("f", content));
  ASSERT_TRUE(handle);
  std::vector<std::thread> threads;
  std::vector<char> same(8, 0);  // not vector<bool>: its bits share words
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      bool ok = true;
      for (int i = 0; i < 200; ++i) {
        // Offsets stay below 4000, so every 64-byte read fits in the 4096 bytes. For thread 1,
        // step 1: (509 + 97) % 4000 = 606.
        const std::int64_t offset = (t * 509 + i * 97) % 4000;
        auto bytes = (*handle)->readDataAtOffset(offset, 64);
        ok = ok && bytes && textOf(*bytes) == content.substr(static_cast<std::size_t>(offset), 64);
      }
      // Each thread writes only its own slot, so the threads need no lock.
      same[static_cast<std::size_t>(t)] = ok;
    });
  }
  for (auto& thread : threads) thread.join();
  for (char ok : same) EXPECT_TRUE(ok);
}

TEST_F(FileHandleTest, OnlyARegularFileOpensAsOneAndNothingElseIsWaitedOn) {
  const auto file = write("file", "contents");
  auto opened = FileHandle::fileHandleForReadingRegularFileAtPath(file);
  ASSERT_TRUE(opened) << opened.error().description();
  EXPECT_EQ(textOf(*(*opened)->readDataAtOffset(0, 100)), "contents");

  // A FIFO without a writer would hold a plain open for ever.
  const auto fifo = folder_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::int64_t code;
  };
  // The FIFO, the folder and the device all exist but are not regular files, and each gives
  // EINVAL. A missing path gives ENOENT. The FIFO case also shows that opening does not wait for a
  // writer, or the test would hang.
  const Case cases[] = {
      {"a FIFO", fifo, EINVAL},
      {"a folder", folder_, EINVAL},
      {"a device", "/dev/zero", EINVAL},
      {"nothing", folder_ / "missing", ENOENT},
  };
  for (const auto& c : cases) {
    auto refused = FileHandle::fileHandleForReadingRegularFileAtPath(c.path);
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error().domain(), platform::kPosixErrorDomain) << c.name;
    EXPECT_EQ(refused.error().code(), c.code) << c.name;
  }
}

TEST_F(FileHandleTest, AMissingFileIsAPosixError) {
  auto handle = FileHandle::fileHandleForReadingAtPath(folder_ / "missing");
  ASSERT_FALSE(handle);
  EXPECT_EQ(handle.error().domain(), platform::kPosixErrorDomain);
  // The failed open reports the POSIX error from the system, ENOENT.
  EXPECT_EQ(handle.error().code(), ENOENT);
}

}  // namespace
