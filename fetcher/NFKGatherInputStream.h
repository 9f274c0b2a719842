// An input stream that reads a list of byte strings in order, as one stream, without joining them.
// It is synchronous: every read is answered at once from memory.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/dispatch_data.h"
#include "platform/net/input_stream.h"

class NFKGatherInputStream : public platform::InputStream {
 public:
  // streamWithArray: / initWithArray:. The byte strings are shared, never copied or changed.
  static std::shared_ptr<NFKGatherInputStream> streamWithArray(std::vector<platform::DispatchData> dataArray);
  explicit NFKGatherInputStream(std::vector<platform::DispatchData> dataArray);

  // Back to the first byte, status open.
  void open() override;
  void close() override;
  // Copies up to `maxLength` bytes, stepping over empty byte strings; 0 at the end. Reading does
  // not require open().
  ssize_t read(std::uint8_t* buffer, std::size_t maxLength) override;
  // Always true, also at the end (a read then gives 0).
  bool hasBytesAvailable() const override { return true; }
  platform::StreamStatus streamStatus() const override { return status_; }
  std::optional<platform::Error> streamError() const override { return std::nullopt; }

  // kStreamFileCurrentOffsetKey reads and moves the absolute offset (std::int64_t); other keys have
  // no value and cannot be set.
  std::optional<std::any> propertyForKey(const std::string& key) const override;
  bool setProperty(std::any value, const std::string& key) override;

  // The position from the first byte of the first byte string.
  std::int64_t absoluteOffset() const;
  // Moves to `offset` (a negative one counts as 0; one past the end stands at the end). The status
  // is not changed.
  void setAbsoluteOffset(std::int64_t offset);

 private:
  std::shared_ptr<const std::vector<platform::DispatchData>> dataArray_;
  std::size_t arrayIndex_ = 0;
  std::int64_t dataOffset_ = 0;
  platform::StreamStatus status_ = platform::StreamStatus::NotOpen;
};
