/*
 * Serves a list of byte strings as one sequential stream without joining them. read walks the list
 * with an index and an offset inside the current string, copies through copyBytes, and moves to
 * the next string once the offset reaches that string's size. absoluteOffset and setAbsoluteOffset
 * convert between that pair and one position counted from the first byte. The file-offset property
 * reads and moves the position through them. open resets the pair, and read sets the end status
 * once the index passes the last string.
 */
#include "fetcher/NFKGatherInputStream.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

using platform::DispatchData;
using platform::StreamStatus;

namespace {

// Copies up to `length` bytes of `data` from `offset` into `buffer`, region by region; returns the
// count copied.
std::size_t copyBytes(const DispatchData& data, std::size_t offset, std::uint8_t* buffer, std::size_t length) {
  // Each pass finds the region holding the next wanted byte and copies from `start` inside it.
  // Example: with regions of 4 and 6 bytes and offset 5, the region at offset 4 is found and start
  // is 1.
  std::size_t copied = 0;
  while (copied < length && offset + copied < data.size()) {
    auto region = data.regionContaining(offset + copied);
    std::size_t start = offset + copied - region->offset;
    region->data.applyRegions([&](std::size_t, const std::uint8_t* bytes, std::size_t size) {
      std::size_t count = std::min(size - start, length - copied);
      std::memcpy(buffer + copied, bytes + start, count);
      copied += count;
      return false;
    });
  }
  return copied;
}

// An integral property value as a signed 64-bit number.
std::optional<std::int64_t> integerOf(const std::any& value) {
  if (auto* v = std::any_cast<std::int64_t>(&value)) return *v;
  // Unsigned values above INT64_MAX are clamped to it rather than wrapping to a negative offset.
  if (auto* v = std::any_cast<std::uint64_t>(&value)) return static_cast<std::int64_t>(std::min<std::uint64_t>(*v, INT64_MAX));
  if (auto* v = std::any_cast<int>(&value)) return *v;
  if (auto* v = std::any_cast<long long>(&value)) return *v;
  if (auto* v = std::any_cast<unsigned long long>(&value))
    return static_cast<std::int64_t>(std::min<unsigned long long>(*v, INT64_MAX));
  return std::nullopt;
}

}  // namespace

std::shared_ptr<NFKGatherInputStream> NFKGatherInputStream::streamWithArray(std::vector<DispatchData> dataArray) {
  return std::make_shared<NFKGatherInputStream>(std::move(dataArray));
}

NFKGatherInputStream::NFKGatherInputStream(std::vector<DispatchData> dataArray)
    : dataArray_(std::make_shared<const std::vector<DispatchData>>(std::move(dataArray))) {}

void NFKGatherInputStream::open() {
  arrayIndex_ = 0;
  dataOffset_ = 0;
  status_ = StreamStatus::Open;
}

void NFKGatherInputStream::close() { status_ = StreamStatus::Closed; }

ssize_t NFKGatherInputStream::read(std::uint8_t* buffer, std::size_t maxLength) {
  const auto& array = *dataArray_;
  std::size_t delivered = 0;
  while (delivered < maxLength && arrayIndex_ < array.size()) {
    const DispatchData& data = array[arrayIndex_];
    auto offset = static_cast<std::size_t>(dataOffset_);
    std::size_t wanted = std::min(maxLength - delivered, data.size() - std::min(offset, data.size()));
    std::size_t copied = copyBytes(data, offset, buffer + delivered, wanted);
    delivered += copied;
    dataOffset_ += static_cast<std::int64_t>(copied);
    // An empty string copies nothing and is stepped over here. Example: strings of 3, 0 and 5
    // bytes with maxLength 6 deliver 3 bytes, skip the empty one, then deliver 3 more, leaving
    // offset 3 in the third.
    if (static_cast<std::size_t>(dataOffset_) >= data.size()) {
      dataOffset_ = 0;
      ++arrayIndex_;
    }
  }
  // The end status is set by reading to the end, even on a stream that was never opened.
  if (arrayIndex_ >= array.size()) status_ = StreamStatus::AtEnd;
  return static_cast<ssize_t>(delivered);
}

std::int64_t NFKGatherInputStream::absoluteOffset() const {
  std::int64_t offset = dataOffset_;
  // Example: strings of 3 and 5 bytes, at index 1 with offset 2, give 5.
  for (std::size_t i = 0; i < arrayIndex_ && i < dataArray_->size(); ++i)
    offset += static_cast<std::int64_t>((*dataArray_)[i].size());
  return offset;
}

void NFKGatherInputStream::setAbsoluteOffset(std::int64_t offset) {
  std::uint64_t remaining = offset < 0 ? 0 : static_cast<std::uint64_t>(offset);
  const auto& array = *dataArray_;
  arrayIndex_ = 0;
  // Using <= puts a boundary at the start of the next string. Example: offset 3 over strings of 3
  // and 5 gives index 1, offset 0.
  while (arrayIndex_ < array.size() && array[arrayIndex_].size() <= remaining) {
    remaining -= array[arrayIndex_].size();
    ++arrayIndex_;
  }
  // Past the last byte string any rest is dropped: the stream stands at its end.
  dataOffset_ = arrayIndex_ < array.size() ? static_cast<std::int64_t>(remaining) : 0;
}

std::optional<std::any> NFKGatherInputStream::propertyForKey(const std::string& key) const {
  if (key != platform::kStreamFileCurrentOffsetKey) return std::nullopt;
  return std::any(absoluteOffset());
}

bool NFKGatherInputStream::setProperty(std::any value, const std::string& key) {
  if (key != platform::kStreamFileCurrentOffsetKey) return false;
  auto offset = integerOf(value);
  if (!offset) return false;
  setAbsoluteOffset(*offset);
  return true;
}
