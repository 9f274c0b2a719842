// An immutable byte buffer that may be made of several regions: concatenation and sub-ranges share
// the bytes of their sources instead of copying them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/base/bytes.h"

namespace platform {

// A value: copies share the same regions, and since nothing ever changes the bytes, values may be
// read and passed between threads freely.
class DispatchData {
 public:
  // Called with each region's offset in the whole buffer, its bytes and its size; returns whether
  // to go on to the next region.
  using RegionVisitor = std::function<bool(std::size_t offset, const std::uint8_t* bytes, std::size_t size)>;

  // The empty buffer.
  DispatchData() = default;
  // A buffer holding a copy of the given bytes.
  DispatchData(const std::uint8_t* bytes, std::size_t size);
  explicit DispatchData(std::string_view bytes);
  // A buffer that takes over `bytes` without copying them.
  explicit DispatchData(Bytes&& bytes);

  // `first` followed by `second`; no byte is copied.
  static DispatchData concat(const DispatchData& first, const DispatchData& second);

  // The bytes from `offset` on, at most `length` of them; no byte is copied. An offset at or past
  // the end gives the empty buffer, and the length is cut to what remains.
  DispatchData subrange(std::size_t offset, std::size_t length) const;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The number of contiguous regions (0 for the empty buffer).
  std::size_t regionCount() const { return regions_ ? regions_->size() : 0; }

  // Visits the regions in order. Returns true when every region was visited, false when the
  // visitor stopped early.
  bool applyRegions(const RegionVisitor& visitor) const;

  // All the bytes in one contiguous buffer (a copy).
  Bytes flattened() const;

  // The contiguous region that holds byte `location`, and that region's offset in this buffer.
  // Nullopt when `location` is not below size().
  struct Region;
  std::optional<Region> regionContaining(std::size_t location) const;

 private:
  // A slice of shared storage; `start` is its offset in this buffer.
  struct Slice {
    std::shared_ptr<const Bytes> storage;
    std::size_t begin = 0;
    std::size_t length = 0;
    std::size_t start = 0;
  };
  using Slices = std::vector<Slice>;

  explicit DispatchData(Slices slices);
  // Index of the slice holding `location` (which must be below size()).
  std::size_t sliceIndex(std::size_t location) const;

  std::shared_ptr<const Slices> regions_;
  std::size_t size_ = 0;
};

struct DispatchData::Region {
  DispatchData data;         // the region alone, sharing its bytes
  std::size_t offset = 0;    // where it starts in the buffer it came from
};

}  // namespace platform
