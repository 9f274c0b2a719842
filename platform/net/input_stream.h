// Input streams: a source of bytes read in order, once. Request bodies are sent from them; callers
// subclass InputStream for streams of their own (gathered buffers, monitored reads).
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

#include "platform/base/bytes.h"
#include "platform/base/error.h"

namespace platform {

enum class StreamStatus { NotOpen, Opening, Open, Reading, Writing, AtEnd, Closed, Error };

// The property of a stream's current position in its bytes (a std::int64_t), for streams that can
// tell and move it.
inline constexpr const char* kStreamFileCurrentOffsetKey = "NSStreamFileCurrentOffsetKey";

class InputStream {
 public:
  virtual ~InputStream() = default;

  virtual void open() = 0;
  virtual void close() = 0;
  // Reads up to `maxLength` bytes into `buffer`: the count read, 0 at the end, -1 on failure
  // (streamError() then tells why).
  virtual ssize_t read(std::uint8_t* buffer, std::size_t maxLength) = 0;
  // True while a read may give bytes (also when it cannot tell without reading).
  virtual bool hasBytesAvailable() const = 0;
  virtual StreamStatus streamStatus() const = 0;
  virtual std::optional<Error> streamError() const = 0;

  // Named properties; streams that keep none answer nothing and refuse to set.
  virtual std::optional<std::any> propertyForKey(const std::string& key) const;
  virtual bool setProperty(std::any value, const std::string& key);
};

// Reads a byte buffer held in memory.
class DataInputStream : public InputStream {
 public:
  explicit DataInputStream(Bytes data) : data_(std::make_shared<const Bytes>(std::move(data))) {}
  explicit DataInputStream(std::shared_ptr<const Bytes> data) : data_(std::move(data)) {}

  void open() override;
  void close() override;
  ssize_t read(std::uint8_t* buffer, std::size_t maxLength) override;
  bool hasBytesAvailable() const override;
  StreamStatus streamStatus() const override { return status_; }
  std::optional<Error> streamError() const override { return std::nullopt; }

 private:
  std::shared_ptr<const Bytes> data_;
  std::size_t offset_ = 0;
  StreamStatus status_ = StreamStatus::NotOpen;
};

// Reads a file from its start with pread, so a file that shrinks gives a short stream, not a fault.
class FileInputStream : public InputStream {
 public:
  explicit FileInputStream(std::filesystem::path path) : path_(std::move(path)) {}
  ~FileInputStream() override;
  FileInputStream(const FileInputStream&) = delete;
  FileInputStream& operator=(const FileInputStream&) = delete;

  void open() override;
  void close() override;
  ssize_t read(std::uint8_t* buffer, std::size_t maxLength) override;
  bool hasBytesAvailable() const override;
  StreamStatus streamStatus() const override { return status_; }
  std::optional<Error> streamError() const override { return error_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  off_t offset_ = 0;
  StreamStatus status_ = StreamStatus::NotOpen;
  std::optional<Error> error_;
};

}  // namespace platform
