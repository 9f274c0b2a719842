/*
 * Keeps the buffer as one shared, unchangeable list of slices. Each slice is a window (begin,
 * length) into shared byte storage, placed at offset start in the whole buffer. Slices are in
 * order, the first starts at 0, and each starts where the previous one ends, so the size is the
 * end of the last slice. Every constructor ends in the private slice-list one. concat and subrange
 * build new lists that point at the same storage, and lookups by position binary-search the
 * starts. The empty buffer has no slice list at all, so methods rule out empty before they touch
 * regions_.
 */
#include "platform/base/dispatch_data.h"

#include <algorithm>

#include "platform/base/assert.h"

namespace platform {

// A zero size builds an empty Bytes without reading `bytes`, so a null pointer with size 0 is
// accepted and gives the empty buffer.
DispatchData::DispatchData(const std::uint8_t* bytes, std::size_t size)
    : DispatchData(size == 0 ? Bytes() : Bytes(bytes, bytes + size)) {}

DispatchData::DispatchData(std::string_view bytes)
    : DispatchData(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) {}

DispatchData::DispatchData(Bytes&& bytes) {
  // Empty input leaves regions_ null and size_ 0: the empty buffer never holds a slice.
  if (bytes.empty()) return;
  // Taken before the move, which empties `bytes`.
  std::size_t length = bytes.size();
  auto storage = std::make_shared<const Bytes>(std::move(bytes));
  regions_ = std::make_shared<const Slices>(Slices{Slice{std::move(storage), 0, length, 0}});
  size_ = length;
}

DispatchData::DispatchData(Slices slices) {
  if (slices.empty()) return;
  // This size is right only because every caller passes slices in order, contiguous and starting
  // at 0.
  size_ = slices.back().start + slices.back().length;
  regions_ = std::make_shared<const Slices>(std::move(slices));
}

DispatchData DispatchData::concat(const DispatchData& first, const DispatchData& second) {
  // Returning the other operand shares its slice list. It also guarantees that both regions_
  // pointers are non-null below.
  if (first.empty()) return second;
  if (second.empty()) return first;
  Slices slices;
  slices.reserve(first.regions_->size() + second.regions_->size());
  slices = *first.regions_;
  // Example: first has size 10, and second has slices at 0 (length 3) and 3 (length 5). Second's
  // slices move to 10 and 13, and the result has size 18.
  for (Slice slice : *second.regions_) {
    slice.start += first.size_;
    slices.push_back(std::move(slice));
  }
  return DispatchData(std::move(slices));
}

DispatchData DispatchData::subrange(std::size_t offset, std::size_t length) const {
  // This also catches the empty buffer, so regions_ is non-null past this point. size_ - offset
  // below cannot underflow.
  if (offset >= size_) return DispatchData();
  // Example: size 10, offset 7, length 100 gives a length of 3.
  length = std::min(length, size_ - offset);
  if (length == 0) return DispatchData();
  if (offset == 0 && length == size_) return *this;

  Slices slices;
  std::size_t end = offset + length;
  for (std::size_t i = sliceIndex(offset); i < regions_->size(); ++i) {
    const Slice& slice = (*regions_)[i];
    if (slice.start >= end) break;
    std::size_t from = std::max(offset, slice.start);
    std::size_t to = std::min(end, slice.start + slice.length);
    // Example: slices at 0 (length 4) and 4 (length 6), and subrange(2, 5), so end is 7. The
    // pieces are begin+2 for 2 bytes at start 0, then begin+0 for 3 bytes at start 2.
    slices.push_back(Slice{slice.storage, slice.begin + (from - slice.start), to - from, from - offset});
  }
  return DispatchData(std::move(slices));
}

bool DispatchData::applyRegions(const RegionVisitor& visitor) const {
  // An empty buffer has nothing to visit, so the visit counts as complete.
  if (!regions_) return true;
  for (const Slice& slice : *regions_)
    if (!visitor(slice.start, slice.storage->data() + slice.begin, slice.length)) return false;
  return true;
}

Bytes DispatchData::flattened() const {
  Bytes out;
  out.reserve(size_);
  if (regions_)
    for (const Slice& slice : *regions_) {
      const std::uint8_t* bytes = slice.storage->data() + slice.begin;
      out.insert(out.end(), bytes, bytes + slice.length);
    }
  return out;
}

std::optional<DispatchData::Region> DispatchData::regionContaining(std::size_t location) const {
  // This also rules out the empty buffer, whose regions_ is null.
  if (location >= size_) return std::nullopt;
  Slice slice = (*regions_)[sliceIndex(location)];
  std::size_t offset = slice.start;
  // The single-slice buffer must start at 0; the old start is returned as the offset instead.
  slice.start = 0;
  return Region{DispatchData(Slices{std::move(slice)}), offset};
}

std::size_t DispatchData::sliceIndex(std::size_t location) const {
  PLATFORM_ASSERT(location < size_, "location past the end of the buffer");
  // The first slice starting after `location`, minus one.
  auto after = std::upper_bound(regions_->begin(), regions_->end(), location,
                                [](std::size_t value, const Slice& slice) { return value < slice.start; });
  // The first slice starts at 0, so upper_bound never returns begin and the minus one cannot wrap.
  // Example: starts 0, 4, 10 and location 4 give the first greater start at index 2, so the slice
  // is index 1.
  return static_cast<std::size_t>(after - regions_->begin()) - 1;
}

}  // namespace platform
