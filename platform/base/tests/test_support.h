// Helpers for the tests of files, settings and processes: a temporary folder, a scoped environment
// variable and child processes whose output is collected.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/property_list.h"

namespace platform {

// Names the format in test names and messages.
inline void PrintTo(PropertyListFormat format, std::ostream* out) {
  *out << (format == PropertyListFormat::Binary ? "Binary" : "Xml");
}

}  // namespace platform

namespace platform::test_support {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("vell_base_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Sets (or with nothing, unsets) an environment variable until the end of the scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    if (value)
      ::setenv(name_.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  ~ScopedEnvironment() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Held while a test runs its own program again as a child: the test runner's shard settings are
// left out of the environment, since the child's filter names one test that another shard may own.
class ScopedNoTestShards {
 private:
  ScopedEnvironment index_{"GTEST_SHARD_INDEX", std::nullopt};
  ScopedEnvironment total_{"GTEST_TOTAL_SHARDS", std::nullopt};
};

// Collects what this process writes to its standard error until the end of the scope, for tests of
// what is logged. One at a time per process.
class CapturedStandardError {
 public:
  CapturedStandardError() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    char name[] = "/tmp/vell_base_test_stderr_XXXXXX";
    file_ = ::mkstemp(name);
    if (file_ >= 0) ::unlink(name);
    if (saved_ < 0 || file_ < 0 || ::dup2(file_, STDERR_FILENO) < 0) ADD_FAILURE() << "standard error is not captured";
  }
  ~CapturedStandardError() {
    std::fflush(stderr);
    if (saved_ >= 0) ::dup2(saved_, STDERR_FILENO);
    if (saved_ >= 0) ::close(saved_);
    if (file_ >= 0) ::close(file_);
  }
  CapturedStandardError(const CapturedStandardError&) = delete;
  CapturedStandardError& operator=(const CapturedStandardError&) = delete;

  // The lines written so far.
  std::vector<std::string> lines() const {
    std::fflush(stderr);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::pread(file_, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) found.push_back(line);
    return found;
  }
  // How many lines written so far hold `text`.
  int countLinesWith(const std::string& text) const {
    int count = 0;
    for (const auto& line : lines())
      if (line.find(text) != std::string::npos) ++count;
    return count;
  }

 private:
  int saved_ = -1;
  int file_ = -1;
};

struct ProcessResult {
  int exitCode = -1;
  std::string output;  // standard output
};

// A started child process; finish() waits for it and collects its standard output.
class ChildProcess {
 public:
  // Starts `arguments` (the first is looked up in PATH) with the current environment.
  explicit ChildProcess(const std::vector<std::string>& arguments) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(pipeFds[1], STDOUT_FILENO);
      std::vector<char*> argv;
      for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    readFd_ = pipeFds[0];
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (pid_ > 0 && !finished_) finish();
  }

  ProcessResult finish() {
    ProcessResult result;
    if (pid_ <= 0) return result;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(readFd_, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) result.output.append(buffer, static_cast<std::size_t>(n));
    ::close(readFd_);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    finished_ = true;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
  }

 private:
  pid_t pid_ = -1;
  int readFd_ = -1;
  bool finished_ = false;
};

inline ProcessResult runProcess(const std::vector<std::string>& arguments) { return ChildProcess(arguments).finish(); }

// A binary keyed archive of `objects` (its "$objects", "$null" first) whose root object is the one
// at index `root`, for tests that write archives by hand.
inline Bytes keyedArchiveOf(PropertyList::Array objects, std::uint64_t root = 1) {
  PropertyList archive(PropertyList::Dictionary{
      {"$archiver", PropertyList("NSKeyedArchiver")},
      {"$version", PropertyList(100000)},
      {"$objects", PropertyList(std::move(objects))},
      {"$top", PropertyList(PropertyList::Dictionary{{"root", PropertyList(PropertyList::Uid{root})}})},
  });
  return *writePropertyList(archive, PropertyListFormat::Binary);
}

// The whole content of a file, or an empty text when it cannot be read.
inline std::string readTextFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry below `folder`, links not followed, with a file's content or a link's target: to show
// that nothing was added, changed or removed there.
inline std::map<std::string, std::string> treeOf(const std::filesystem::path& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const auto name = entry.path().lexically_relative(folder).string();
    if (entry.is_symlink())
      tree[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      tree[name] = readTextFile(entry.path());
    else
      tree[name] = "(folder or other)";
  }
  return tree;
}

// Writes `text` as the whole content of a file, making its folder first.
inline void writeTextFile(const std::filesystem::path& path, const std::string& text) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The offset of a JPEG's frame header marker (SOF0, SOF1 or SOF2: baseline, extended sequential or
// progressive); a test failure and 0 when it has none. Its height is at +5, its width at +7.
inline std::size_t jpegFrameHeader(const std::vector<std::uint8_t>& jpeg) {
  for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2) return i;
  ADD_FAILURE() << "no SOF0, SOF1 or SOF2";
  return 0;
}

}  // namespace platform::test_support
