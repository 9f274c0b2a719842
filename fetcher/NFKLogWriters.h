// Writers: a file handle (standard output, standard error or an appended file) and an array of
// writers that acts as one.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fetcher/NFKLogInterfaces.h"

class NFKFileHandleLogWriter : public NFKLogWriter {
 public:
  static std::shared_ptr<NFKFileHandleLogWriter> standardOutput();
  static std::shared_ptr<NFKFileHandleLogWriter> standardError();

  // Opens `path` write-only for appending, creating it with `mode` when missing. Nothing for an
  // absent path or a failed open. The handle owns the descriptor.
  static std::shared_ptr<NFKFileHandleLogWriter> fileHandleForLoggingAtPath(const std::optional<std::string>& path,
                                                                            mode_t mode);

  ~NFKFileHandleLogWriter() override;
  NFKFileHandleLogWriter(const NFKFileHandleLogWriter&) = delete;
  NFKFileHandleLogWriter& operator=(const NFKFileHandleLogWriter&) = delete;

  // Writes the message and a line feed in one write, under the handle's lock; the level is ignored.
  void logMessage(const std::string& message, std::int32_t level) override;

 private:
  NFKFileHandleLogWriter(int fd, bool ownsDescriptor) : fd_(fd), ownsDescriptor_(ownsDescriptor) {}

  std::mutex lock_;
  const int fd_;
  const bool ownsDescriptor_;
};

// Hands each message to every writer of the array, in order, under the array's lock. Empty slots
// are skipped.
class NFKArrayCompositeLogWriter : public NFKLogWriter {
 public:
  explicit NFKArrayCompositeLogWriter(std::vector<std::shared_ptr<NFKLogWriter>> writers)
      : writers_(std::move(writers)) {}

  void logMessage(const std::string& message, std::int32_t level) override;

 private:
  std::mutex lock_;
  const std::vector<std::shared_ptr<NFKLogWriter>> writers_;
};
