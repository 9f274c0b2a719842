// Helpers of the UI kit's tests: the test program's main bundle (which holds the kit's resources,
// made at build time) and a capture of the diagnostic log.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fetcher/NFKLogger.h"

namespace kit_test {

// The tests' main bundle is the folder the build drew the kit's resources into; set before any
// test runs, as the kit finds its base bundle once.
inline const bool kMainBundleSet = (::setenv("VELL_MAIN_BUNDLE", VELL_KIT_TEST_BUNDLE, 1), true);

inline std::string testBundle() { return VELL_KIT_TEST_BUNDLE; }

class RecordingWriter : public NFKLogWriter {
 public:
  void logMessage(const std::string& message, std::int32_t) override { lines.push_back(message); }
  std::vector<std::string> lines;
};

// Sends the shared diagnostic logger's lines to `lines()` until the end of the scope.
class ScopedLogCapture {
 public:
  ScopedLogCapture() : writer_(std::make_shared<RecordingWriter>()), previous_(NFKLogger::sharedLogger()) {
    NFKLogger::setSharedLogger(std::make_shared<NFKLogger>(writer_));
  }
  ~ScopedLogCapture() { NFKLogger::setSharedLogger(previous_); }
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  const std::vector<std::string>& lines() const { return writer_->lines; }
  std::size_t countContaining(const std::string& text) const {
    std::size_t count = 0;
    for (const auto& line : writer_->lines) count += line.find(text) != std::string::npos;
    return count;
  }

 private:
  std::shared_ptr<RecordingWriter> writer_;
  std::shared_ptr<NFKLogger> previous_;
};

}  // namespace kit_test
