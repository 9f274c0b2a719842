#include "platform/base/internal/property_list_scan.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/property_list.h"

namespace platform::property_list_detail {
namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;

Error corrupt(std::string why) { return propertyListError(kPropertyListReadCorruptError, std::move(why)); }
Error tooLarge(std::string why) { return propertyListError(kPropertyListTooLargeError, std::move(why)); }

// What the scan needs of one object: for containers, where the references start and how many there
// are; for strings, where the characters are and how many bytes they take.
struct ObjectShape {
  unsigned kind = 0;  // the marker's high nibble
  bool isContainer = false;
  std::size_t referencesOffset = 0;
  std::uint64_t referenceCount = 0;
  std::size_t payloadOffset = 0;
  std::uint64_t payloadSize = 0;
};

// Reads the object at `offset`, checking that its whole body lies before `end`.
std::optional<ObjectShape> readShape(const BinaryPlistLayout& layout, std::span<const std::uint8_t> bytes,
                                     std::size_t offset) {
  const std::size_t end = layout.objectsEnd();
  std::size_t position = offset + 1;
  auto fits = [&](std::uint64_t size) { return position <= end && size <= end - position; };
  const std::uint8_t marker = bytes[offset];
  const unsigned kind = marker >> 4;
  const unsigned info = marker & 0x0F;

  // A length in the low nibble, or 0xF followed by an integer object holding it.
  auto count = [&]() -> std::optional<std::uint64_t> {
    if (info != 0x0F) return info;
    if (!fits(1)) return std::nullopt;
    const std::uint8_t intMarker = bytes[position];
    if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3) return std::nullopt;
    const std::size_t size = std::size_t{1} << (intMarker & 0x0F);
    ++position;
    if (!fits(size)) return std::nullopt;
    std::uint64_t value = layout.readUnsigned(position, size);
    position += size;
    return value;
  };

  ObjectShape leaf;
  leaf.kind = kind;
  switch (kind) {
    case 0x0:  // null, false, true, fill
      return leaf;
    case 0x1:  // integer of 2^info bytes
      if (info > 4 || !fits(std::uint64_t{1} << info)) return std::nullopt;
      return leaf;
    case 0x2:  // real of 4 or 8 bytes
      if (info < 2 || info > 3 || !fits(std::uint64_t{1} << info)) return std::nullopt;
      return leaf;
    case 0x3:  // date
      if (info != 3 || !fits(8)) return std::nullopt;
      return leaf;
    case 0x4:    // data
    case 0x5: {  // ASCII string
      auto length = count();
      if (!length || !fits(*length)) return std::nullopt;
      leaf.payloadOffset = position;
      leaf.payloadSize = *length;
      return leaf;
    }
    case 0x6: {  // UTF-16 string, length in code units
      auto length = count();
      if (!length || *length > UINT64_MAX / 2 || !fits(*length * 2)) return std::nullopt;
      leaf.payloadOffset = position;
      leaf.payloadSize = *length * 2;
      return leaf;
    }
    case 0x8:  // UID of info + 1 bytes
      if (!fits(info + 1)) return std::nullopt;
      return leaf;
    case 0xA:    // array
    case 0xC:    // set
    case 0xD: {  // dictionary: keys, then values
      auto length = count();
      if (!length) return std::nullopt;
      std::uint64_t references = *length;
      if (kind == 0xD) {
        if (references > UINT64_MAX / 2) return std::nullopt;
        references *= 2;
      }
      if (references > UINT64_MAX / layout.referenceSize() || !fits(references * layout.referenceSize()))
        return std::nullopt;
      ObjectShape container;
      container.kind = kind;
      container.isContainer = true;
      container.referencesOffset = position;
      container.referenceCount = references;
      return container;
    }
    default:
      return std::nullopt;
  }
}

// Whether a string object (ASCII or UTF-16) holds a NUL character. libplist would cut an ASCII
// string short at its first NUL, and such a text could not be written back.
bool stringHoldsNul(const ObjectShape& shape, std::span<const std::uint8_t> bytes) {
  auto payload = bytes.subspan(shape.payloadOffset, static_cast<std::size_t>(shape.payloadSize));
  if (shape.kind == 0x5) return std::find(payload.begin(), payload.end(), 0) != payload.end();
  if (shape.kind == 0x6) {
    for (std::size_t i = 0; i + 1 < payload.size(); i += 2)
      if (payload[i] == 0 && payload[i + 1] == 0) return true;
  }
  return false;
}

// Dictionary keys must be strings without NUL characters: libplist aborts on a key holding one.
bool isCleanKey(const ObjectShape& shape, std::span<const std::uint8_t> bytes) {
  return (shape.kind == 0x5 || shape.kind == 0x6) && !stringHoldsNul(shape, bytes);
}

// What is known of an object whose subtree has been scanned.
struct Scanned {
  std::uint64_t nodes = 0;  // nodes in the expanded subtree, saturated just above the limit
  std::size_t depth = 0;    // 1 for a leaf
};

struct Frame {
  std::uint64_t index;
  ObjectShape shape;
  std::uint64_t next = 0;
  Scanned scanned{1, 1};
};

}  // namespace

Error propertyListError(std::int64_t code, std::string description) {
  return Error::withDescription(kPropertyListErrorDomain, code, std::move(description));
}

std::optional<BinaryPlistLayout> BinaryPlistLayout::parse(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderSize + kTrailerSize) return std::nullopt;
  if (std::memcmp(bytes.data(), "bplist00", kHeaderSize) != 0) return std::nullopt;
  BinaryPlistLayout layout;
  layout.bytes_ = bytes;
  const std::size_t trailer = bytes.size() - kTrailerSize;
  layout.offsetSize_ = bytes[trailer + 6];
  layout.referenceSize_ = bytes[trailer + 7];
  layout.objectCount_ = layout.readUnsigned(trailer + 8, 8);
  layout.topObject_ = layout.readUnsigned(trailer + 16, 8);
  const std::uint64_t tableOffset = layout.readUnsigned(trailer + 24, 8);
  if (layout.offsetSize_ < 1 || layout.offsetSize_ > 8 || layout.referenceSize_ < 1 || layout.referenceSize_ > 8)
    return std::nullopt;
  if (layout.objectCount_ == 0 || layout.topObject_ >= layout.objectCount_) return std::nullopt;
  if (tableOffset < kHeaderSize || tableOffset > trailer) return std::nullopt;
  layout.tableOffset_ = static_cast<std::size_t>(tableOffset);
  if (layout.objectCount_ > (trailer - layout.tableOffset_) / layout.offsetSize_) return std::nullopt;
  return layout;
}

std::optional<std::size_t> BinaryPlistLayout::objectOffset(std::uint64_t index) const {
  if (index >= objectCount_) return std::nullopt;
  std::uint64_t offset = readUnsigned(tableOffset_ + static_cast<std::size_t>(index) * offsetSize_, offsetSize_);
  if (offset < kHeaderSize || offset >= tableOffset_) return std::nullopt;
  return static_cast<std::size_t>(offset);
}

std::uint64_t BinaryPlistLayout::readUnsigned(std::size_t offset, std::size_t size) const {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value = (value << 8) | bytes_[offset + i];
  return value;
}

Expected<void> checkBinaryPropertyList(std::span<const std::uint8_t> bytes) {
  auto layout = BinaryPlistLayout::parse(bytes);
  if (!layout) return corrupt("The binary property list's header or trailer is damaged.");

  std::unordered_map<std::uint64_t, Scanned> done;
  std::unordered_set<std::uint64_t> active;  // the objects on the stack
  std::vector<Frame> stack;

  // Scans object `index`: leaves and finished objects are folded into `into`, containers pushed.
  auto visit = [&](std::uint64_t index, Scanned* into, bool isKey) -> Expected<void> {
    if (isKey) {
      auto offset = layout->objectOffset(index);
      auto shape = offset ? readShape(*layout, bytes, *offset) : std::nullopt;
      if (!shape || !isCleanKey(*shape, bytes))
        return corrupt("The binary property list has a dictionary key that is not a plain string.");
    }
    if (auto it = done.find(index); it != done.end()) {
      if (into) {
        into->nodes = std::min<std::uint64_t>(into->nodes + it->second.nodes, kPropertyListMaxNodes + 1);
        into->depth = std::max(into->depth, it->second.depth + 1);
      }
      return {};
    }
    if (active.contains(index)) return corrupt("The binary property list refers to itself in a cycle.");
    auto offset = layout->objectOffset(index);
    if (!offset) return corrupt("The binary property list names an object outside the file.");
    auto shape = readShape(*layout, bytes, *offset);
    if (!shape) return corrupt("The binary property list holds a damaged object.");
    if (!shape->isContainer) {
      if (stringHoldsNul(*shape, bytes)) return corrupt("The binary property list holds a text with a NUL character.");
      done.emplace(index, Scanned{1, 1});
      if (into) {
        into->nodes = std::min<std::uint64_t>(into->nodes + 1, kPropertyListMaxNodes + 1);
        into->depth = std::max<std::size_t>(into->depth, 2);
      }
      return {};
    }
    if (stack.size() >= kPropertyListMaxDepth) return tooLarge("The property list nests too deeply.");
    stack.push_back(Frame{index, *shape});
    active.insert(index);
    return {};
  };

  if (auto top = visit(layout->topObject(), nullptr, false); !top) return top;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.scanned.nodes > kPropertyListMaxNodes) return tooLarge("The property list has too many values.");
    if (frame.next < frame.shape.referenceCount) {
      const std::size_t at = frame.shape.referencesOffset + static_cast<std::size_t>(frame.next) * layout->referenceSize();
      ++frame.next;
      const std::uint64_t child = layout->readUnsigned(at, layout->referenceSize());
      // A dictionary's references list its keys first, then its values.
      const bool isKey = frame.shape.kind == 0xD && frame.next <= frame.shape.referenceCount / 2;
      // `visit` may grow the stack, so it folds into a copy that is written back.
      Scanned scanned = frame.scanned;
      std::size_t position = stack.size() - 1;
      if (auto result = visit(child, &scanned, isKey); !result) return result;
      stack[position].scanned = scanned;
      continue;
    }
    Frame finished = frame;
    stack.pop_back();
    active.erase(finished.index);
    done.emplace(finished.index, finished.scanned);
    if (finished.scanned.depth > kPropertyListMaxDepth) return tooLarge("The property list nests too deeply.");
    if (!stack.empty()) {
      Scanned& parent = stack.back().scanned;
      parent.nodes = std::min<std::uint64_t>(parent.nodes + finished.scanned.nodes, kPropertyListMaxNodes + 1);
      parent.depth = std::max(parent.depth, finished.scanned.depth + 1);
    }
  }
  auto top = done.find(layout->topObject());
  if (top != done.end() && top->second.nodes > kPropertyListMaxNodes)
    return tooLarge("The property list has too many values.");
  return {};
}

Expected<void> checkXmlPropertyList(std::span<const std::uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.find('\0') != std::string_view::npos) return corrupt("The XML property list holds a NUL character.");
  std::size_t depth = 0;
  std::size_t elements = 0;
  std::size_t position = 0;
  // Skips past `terminator`, or to the end when it is missing.
  auto skipPast = [&](std::string_view terminator) {
    std::size_t found = text.find(terminator, position);
    position = found == std::string_view::npos ? text.size() : found + terminator.size();
  };
  while ((position = text.find('<', position)) != std::string_view::npos) {
    std::string_view rest = text.substr(position);
    if (rest.starts_with("<!--")) {
      position += 4;
      skipPast("-->");
    } else if (rest.starts_with("<![CDATA[")) {
      position += 9;
      skipPast("]]>");
    } else if (rest.starts_with("<?")) {
      position += 2;
      skipPast("?>");
    } else if (rest.starts_with("<!")) {
      position += 2;
      skipPast(">");
    } else if (rest.starts_with("</")) {
      if (depth > 0) --depth;
      position += 2;
      skipPast(">");
    } else {
      std::size_t close = text.find('>', position);
      bool selfClosing = close != std::string_view::npos && close > position && text[close - 1] == '/';
      if (++elements > kPropertyListMaxNodes) return tooLarge("The property list has too many values.");
      // The <plist> element wraps the values, so one level more than the value depth is allowed.
      if (!selfClosing && ++depth > kPropertyListMaxDepth + 1) return tooLarge("The property list nests too deeply.");
      position = close == std::string_view::npos ? text.size() : close + 1;
    }
  }
  return {};
}

}  // namespace platform::property_list_detail
