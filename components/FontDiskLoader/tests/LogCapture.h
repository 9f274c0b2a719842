// A capture of the diagnostic log for the kit's tests: while alive, the shared logger's lines go
// to lines() instead of standard output.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fetcher/NFKLogger.h"

namespace kit_test {

class RecordingWriter : public NFKLogWriter {
 public:
  void logMessage(const std::string& message, std::int32_t) override { lines.push_back(message); }
  std::vector<std::string> lines;
};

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
