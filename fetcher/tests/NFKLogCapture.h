// A capture of the diagnostic log for tests: while alive, the shared logger's lines go to lines()
// instead of standard output, and the logger that was shared before is put back afterwards. Lines
// may come from any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fetcher/NFKLogger.h"

namespace fetchertest {

class RecordingWriter : public NFKLogWriter {
 public:
  void logMessage(const std::string& message, std::int32_t) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(message);
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

class ScopedLogCapture {
 public:
  ScopedLogCapture() : writer_(std::make_shared<RecordingWriter>()), previous_(NFKLogger::sharedLogger()) {
    NFKLogger::setSharedLogger(std::make_shared<NFKLogger>(writer_));
  }
  ~ScopedLogCapture() { NFKLogger::setSharedLogger(previous_); }
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  // The lines logged so far.
  std::vector<std::string> lines() const { return writer_->lines(); }
  std::size_t countContaining(const std::string& text) const {
    std::size_t count = 0;
    for (const auto& line : writer_->lines()) count += line.find(text) != std::string::npos;
    return count;
  }

 private:
  std::shared_ptr<RecordingWriter> writer_;
  std::shared_ptr<NFKLogger> previous_;
};

}  // namespace fetchertest
