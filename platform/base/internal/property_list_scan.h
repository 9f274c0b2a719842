// Structure checks that run before libplist parses outside input, so that nesting, shared references
// and reference cycles cannot exhaust the stack or memory inside the parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/base/error.h"

namespace platform::property_list_detail {

// The parts of a binary property list ("bplist00") that locate its objects: the header, the
// 32-byte trailer and the offset table, all checked to lie inside the buffer.
class BinaryPlistLayout {
 public:
  static std::optional<BinaryPlistLayout> parse(std::span<const std::uint8_t> bytes);

  std::uint64_t objectCount() const { return objectCount_; }
  std::uint64_t topObject() const { return topObject_; }
  std::size_t referenceSize() const { return referenceSize_; }
  // Objects lie between the header and the offset table.
  std::size_t objectsEnd() const { return tableOffset_; }
  // Where object `index` starts, when it lies in the object area.
  std::optional<std::size_t> objectOffset(std::uint64_t index) const;
  // The big-endian unsigned value of `size` (1 to 8) bytes at `offset`; the caller checks bounds.
  std::uint64_t readUnsigned(std::size_t offset, std::size_t size) const;

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t offsetSize_ = 0;
  std::size_t referenceSize_ = 0;
  std::uint64_t objectCount_ = 0;
  std::uint64_t topObject_ = 0;
  std::size_t tableOffset_ = 0;
};

// Checks that every object reachable from the top lies inside the file, that every reference names
// an object, that there is no reference cycle, and that the tree libplist would build (shared
// objects copied at each reference) stays within kPropertyListMaxDepth and kPropertyListMaxNodes.
Expected<void> checkBinaryPropertyList(std::span<const std::uint8_t> bytes);

// Checks that the XML elements nest no deeper than the depth limit allows and that there are no
// more than kPropertyListMaxNodes of them. Comments, CDATA and declarations are skipped.
Expected<void> checkXmlPropertyList(std::span<const std::uint8_t> bytes);

Error propertyListError(std::int64_t code, std::string description);

}  // namespace platform::property_list_detail
