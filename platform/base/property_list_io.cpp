// Reading and writing property lists through libplist.
#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/base/property_list.h"
#include "platform/base/utf.h"
#include "platform/base/internal/property_list_scan.h"

namespace platform {
namespace {

using property_list_detail::BinaryPlistLayout;
using property_list_detail::propertyListError;

// Deleter that lets a PlistHandle free a whole libplist node tree with plist_free. A node handed
// to a container with `release()` is then owned by that container.
struct PlistFree {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistHandle = std::unique_ptr<void, PlistFree>;

// Binary property-list dates count seconds from 2001, while Date counts from 1970. Adding or
// subtracting this constant moves a value between the two.
constexpr double kSecondsFrom1970To2001 = 978307200.0;
// Marker for kind 3 with info 3: a date stored as an 8-byte big-endian double.
constexpr std::uint8_t kDateMarker = 0x33;
// Marker for kind 1 with info 4: an integer of 2^4 = 16 bytes, the form the binary writer uses for
// unsigned values.
constexpr std::uint8_t kSixteenByteIntegerMarker = 0x14;

Error corrupt(std::string why) { return propertyListError(kPropertyListReadCorruptError, std::move(why)); }
Error tooDeep() { return propertyListError(kPropertyListTooLargeError, "The property list nests too deeply."); }
Error unwritable(std::string why) { return propertyListError(kPropertyListWriteInvalidError, std::move(why)); }

// libplist 2.2's accessors cut a date to whole int32 seconds and do not tell whether a large integer
// is unsigned, while its binary writer keeps both exactly. This returns the bytes (marker first) of
// `node`'s own object in a one-element binary array, or nothing when libplist cannot write it.
std::optional<std::vector<std::uint8_t>> binaryObjectBytes(plist_t node) {
  PlistHandle array(plist_new_array());
  // The array receives a copy, so the caller's node stays owned by its own tree.
  plist_array_append_item(array.get(), plist_copy(node));
  char* buffer = nullptr;  // plist_to_bin writes nothing unless this starts out null
  std::uint32_t length = 0;
  plist_to_bin(array.get(), &buffer, &length);
  // A null buffer means the writer failed, so the caller falls back to libplist's accessors.
  if (!buffer) return std::nullopt;
  std::unique_ptr<char, void (*)(char*)> owned(buffer, plist_to_bin_free);
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(buffer), length);
  auto layout = BinaryPlistLayout::parse(bytes);
  if (!layout) return std::nullopt;
  auto top = layout->objectOffset(layout->topObject());
  // The top object must be an array of exactly one element (0xA1 is kind A with count 1), and its
  // one reference must lie before the objects end.
  if (!top || bytes[*top] != 0xA1 || *top + 1 + layout->referenceSize() > layout->objectsEnd()) return std::nullopt;
  auto element = layout->objectOffset(layout->readUnsigned(*top + 1, layout->referenceSize()));
  if (!element) return std::nullopt;
  // 17 bytes is the longest prefix a caller reads: a marker plus a 16-byte integer. A date needs
  // only 9. The cut at objectsEnd keeps the copy inside the file, and any extra bytes are ignored
  // by the callers.
  std::size_t end = std::min<std::size_t>(*element + 17, layout->objectsEnd());
  return std::vector<std::uint8_t>(bytes.begin() + *element, bytes.begin() + end);
}

// A node that libplist's binary reader makes from one encoded object: the way to build values its
// constructors cannot (dates to the full double, unsigned integers above INT64_MAX).
PlistHandle nodeFromBinaryObject(const std::vector<std::uint8_t>& object) {
  // Builds the smallest binary file around one object: the header, the object at offset 8, a
  // one-entry offset table and the trailer. For a 9-byte date the table sits at offset 17, and the
  // file is 50 bytes.
  Bytes file = bytesFromString("bplist00");
  file.insert(file.end(), object.begin(), object.end());
  const std::uint64_t tableOffset = file.size();
  file.push_back(8);  // the one object starts right after the header
  std::uint8_t trailer[32] = {};
  trailer[6] = 1;   // offset size
  trailer[7] = 1;   // reference size
  trailer[15] = 1;  // one object, the top one (index 0)
  // The table offset is stored big-endian in the trailer's last 8 bytes. The top-object index in
  // bytes 16 to 23 stays 0.
  for (int i = 0; i < 8; ++i) trailer[24 + i] = static_cast<std::uint8_t>(tableOffset >> (8 * (7 - i)));
  file.insert(file.end(), trailer, trailer + sizeof trailer);
  plist_t node = nullptr;
  // On rejection the node stays null, and the returned empty handle is what the callers test.
  plist_from_bin(reinterpret_cast<const char*>(file.data()), static_cast<std::uint32_t>(file.size()), &node);
  return PlistHandle(node);
}

// Reads big-endian bytes without bounds checks. Callers first check that `offset + size` lies
// within `bytes`, as readDate does with its size of at least 9.
std::uint64_t readBigEndian(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value = (value << 8) | bytes[offset + i];
  return value;
}

Date readDate(plist_t node) {
  auto object = binaryObjectBytes(node);
  if (object && object->size() >= 9 && (*object)[0] == kDateMarker) {
    std::uint64_t bits = readBigEndian(*object, 1, 8);
    double seconds = 0;
    // Copies the bits rather than converting them numerically, so the double comes back exactly as
    // encoded.
    std::memcpy(&seconds, &bits, sizeof seconds);
    return Date::fromSecondsSince1970(seconds + kSecondsFrom1970To2001);
  }
  std::int32_t seconds = 0, microseconds = 0;
  plist_get_date_val(node, &seconds, &microseconds);
  return Date::fromSecondsSince1970(seconds + microseconds / 1e6 + kSecondsFrom1970To2001);
}

// libplist hands every integer back as a uint64. Values up to INT64_MAX mean the same either way.
// A larger raw value is unsigned only when the object was written as a 16-byte integer; otherwise
// it is cast back to a negative int64, so raw 0xFFFFFFFFFFFFFFFF becomes -1.
PropertyList readInteger(plist_t node) {
  std::uint64_t raw = 0;
  plist_get_uint_val(node, &raw);
  if (raw <= static_cast<std::uint64_t>(INT64_MAX)) return PropertyList(static_cast<std::int64_t>(raw));
  auto object = binaryObjectBytes(node);
  if (object && !object->empty() && (*object)[0] == kSixteenByteIntegerMarker) return PropertyList(raw);
  return PropertyList(static_cast<std::int64_t>(raw));  // a negative number
}

// Depth starts at 1 for the root and grows by one per container. Going past kPropertyListMaxDepth
// stops the recursion with a too-large error.
Expected<PropertyList> fromNode(plist_t node, std::size_t depth) {
  if (depth > kPropertyListMaxDepth) return tooDeep();
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t value = 0;
      plist_get_bool_val(node, &value);
      // Any nonzero byte counts as true.
      return PropertyList(value != 0);
    }
    case PLIST_UINT:
      return readInteger(node);
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return PropertyList(value);
    }
    case PLIST_STRING: {
      std::uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      // A null pointer from libplist is read as an empty string.
      std::string value = text ? std::string(text, length) : std::string();
      // Texts are UTF-8 everywhere above this layer; a binary list's "ASCII" string may hold any byte.
      if (!isValidUtf8(value)) return corrupt("The property list holds a text that is not valid UTF-8.");
      // A text with a NUL could not be written back (see toNode). The binary scan refuses one before
      // libplist reads it; this catches what a conversion or an XML reference makes.
      if (value.find('\0') != std::string::npos) return corrupt("The property list holds a text with a NUL character.");
      return PropertyList(std::move(value));
    }
    case PLIST_DATA: {
      std::uint64_t length = 0;
      const char* data = plist_get_data_ptr(node, &length);
      // A null pointer yields empty Bytes, so no range is ever built from null.
      if (!data) return PropertyList(Bytes());
      return PropertyList(Bytes(data, data + length));
    }
    case PLIST_DATE:
      return PropertyList(readDate(node));
    case PLIST_UID: {
      std::uint64_t value = 0;
      plist_get_uid_val(node, &value);
      return PropertyList(PropertyList::Uid{value});
    }
    case PLIST_ARRAY: {
      PropertyList::Array array;
      array.reserve(plist_array_get_size(node));
      plist_array_iter iterator = nullptr;
      plist_array_new_iter(node, &iterator);
      // The iterator is freed on every return path, including the early error returns inside the
      // loop.
      std::unique_ptr<void, void (*)(void*)> ownedIterator(iterator, std::free);
      while (true) {
        plist_t item = nullptr;
        plist_array_next_item(node, iterator, &item);
        // A null item marks the end of the array.
        if (!item) break;
        auto value = fromNode(item, depth + 1);
        // The first failing element ends the read, and the partly built array is discarded.
        if (!value) return value.error();
        array.push_back(std::move(*value));
      }
      return PropertyList(std::move(array));
    }
    case PLIST_DICT: {
      PropertyList::Dictionary dictionary;
      plist_dict_iter iterator = nullptr;
      plist_dict_new_iter(node, &iterator);
      std::unique_ptr<void, void (*)(void*)> ownedIterator(iterator, std::free);
      while (true) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iterator, &key, &item);
        // The key is taken into ownership before the end test, so the final call's key is freed as
        // well.
        std::unique_ptr<char, void (*)(void*)> ownedKey(key, std::free);
        if (!item) break;
        if (!key) return corrupt("The property list holds a dictionary entry without a key.");
        if (!isValidUtf8(key)) return corrupt("The property list holds a key that is not valid UTF-8.");
        auto value = fromNode(item, depth + 1);
        if (!value) return value.error();
        // If a key repeats, the later value replaces the earlier one.
        dictionary.insert_or_assign(std::string(key), std::move(*value));
      }
      return PropertyList(std::move(dictionary));
    }
    default:
      return corrupt("The property list holds a value of an unknown type.");
  }
}

// Mirrors fromNode, with the same depth bound. A value deeper than readPropertyList accepts is
// refused here instead of being written.
Expected<PlistHandle> toNode(const PropertyList& value, std::size_t depth) {
  if (depth > kPropertyListMaxDepth) return unwritable("The property list nests too deeply to write.");
  switch (value.type()) {
    case PropertyList::Type::String: {
      const std::string& text = *value.asString();
      if (text.find('\0') != std::string::npos) return unwritable("A property-list string holds a NUL character.");
      return PlistHandle(plist_new_string(text.c_str()));
    }
    case PropertyList::Type::Integer: {
      // Every int64 takes this path, negatives included. Its two's-complement bits are stored as a
      // uint64, so -1 is stored as 0xFFFFFFFFFFFFFFFF, which readInteger maps back.
      if (auto signedValue = value.asInteger()) return PlistHandle(plist_new_uint(static_cast<std::uint64_t>(*signedValue)));
      // Only a LargeUnsigned reaches here. It is encoded as a 16-byte integer whose upper 8 bytes
      // are zero, with the value big-endian in bytes 9 to 16. For example, 2^63 sets `object[9]`
      // to 0x80 and leaves every other value byte zero.
      std::vector<std::uint8_t> object(17, 0);
      object[0] = kSixteenByteIntegerMarker;
      // asUnsignedInteger always has a value here, because asInteger fails only for the
      // LargeUnsigned alternative.
      std::uint64_t unsignedValue = *value.asUnsignedInteger();
      for (int i = 0; i < 8; ++i) object[9 + i] = static_cast<std::uint8_t>(unsignedValue >> (8 * (7 - i)));
      PlistHandle node = nodeFromBinaryObject(object);
      if (!node) return unwritable("libplist cannot hold the unsigned integer.");
      return node;
    }
    case PropertyList::Type::Real:
      return PlistHandle(plist_new_real(*value.asReal()));
    case PropertyList::Type::Boolean:
      return PlistHandle(plist_new_bool(*value.asBoolean() ? 1 : 0));
    case PropertyList::Type::Date: {
      double seconds = value.asDate()->secondsSince1970() - kSecondsFrom1970To2001;
      // NaN or infinity is refused before any bytes are built.
      if (!std::isfinite(seconds)) return unwritable("A property-list date is not a finite time.");
      std::uint64_t bits = 0;
      // The date is encoded as a raw binary date object, which keeps the full double instead of
      // libplist's whole int32 seconds.
      std::memcpy(&bits, &seconds, sizeof bits);
      std::vector<std::uint8_t> object(9);
      object[0] = kDateMarker;
      for (int i = 0; i < 8; ++i) object[1 + i] = static_cast<std::uint8_t>(bits >> (8 * (7 - i)));
      PlistHandle node = nodeFromBinaryObject(object);
      if (!node) return unwritable("libplist cannot hold the date.");
      return node;
    }
    case PropertyList::Type::Data: {
      const Bytes& data = *value.asData();
      static const char kEmpty = 0;
      // An empty vector's `data()` may be null, so a pointer to a static byte is passed with
      // length 0.
      const char* start = data.empty() ? &kEmpty : reinterpret_cast<const char*>(data.data());
      return PlistHandle(plist_new_data(start, data.size()));
    }
    case PropertyList::Type::Array: {
      PlistHandle array(plist_new_array());
      for (const PropertyList& item : *value.asArray()) {
        auto node = toNode(item, depth + 1);
        if (!node) return node.error();
        // Each child handle gives up ownership to the array. If a later child fails, the array
        // handle frees the ones already appended.
        plist_array_append_item(array.get(), node->release());
      }
      return array;
    }
    case PropertyList::Type::Dictionary: {
      PlistHandle dictionary(plist_new_dict());
      // std::map iterates in sorted key order, so dictionaries are written with their keys sorted.
      for (const auto& [key, item] : *value.asDictionary()) {
        if (key.find('\0') != std::string::npos) return unwritable("A property-list key holds a NUL character.");
        auto node = toNode(item, depth + 1);
        if (!node) return node.error();
        plist_dict_set_item(dictionary.get(), key.c_str(), node->release());
      }
      return dictionary;
    }
    case PropertyList::Type::Uid:
      return PlistHandle(plist_new_uid(value.asUid()->value));
  }
  // Reached only if `type()` returns a value outside the enumerators.
  return unwritable("The property list holds a value of an unknown type.");
}

}  // namespace

Expected<PropertyList> readPropertyList(std::span<const std::uint8_t> bytes, PropertyListFormat* format) {
  // The size limit is checked before any scan or parse, so oversized input never reaches libplist.
  if (bytes.size() > kPropertyListMaxBytes)
    return propertyListError(kPropertyListTooLargeError, "The property list is too large.");
  if (bytes.empty()) return corrupt("The property list is empty.");
  // Only six bytes pick the format. The full "bplist00" header is then required by
  // BinaryPlistLayout::parse during the check.
  const bool binary = bytes.size() >= 6 && std::memcmp(bytes.data(), "bplist", 6) == 0;
  auto checked = binary ? property_list_detail::checkBinaryPropertyList(bytes)
                        : property_list_detail::checkXmlPropertyList(bytes);
  if (!checked) return checked.error();

  plist_t root = nullptr;
  const char* data = reinterpret_cast<const char*>(bytes.data());
  // The narrowing cast to uint32 cannot lose bits, because the 32 MiB limit above keeps the size
  // in range.
  const auto length = static_cast<std::uint32_t>(bytes.size());
  if (binary)
    plist_from_bin(data, length, &root);
  else
    plist_from_xml(data, length, &root);
  // The tree is owned before the null test, so it is freed once fromNode has copied it, whether
  // the conversion succeeds or fails.
  PlistHandle owned(root);
  if (!root) return corrupt(binary ? "The data is not a valid binary property list." : "The data is not a valid XML property list.");
  auto value = fromNode(root, 1);
  // The format is reported only when the whole conversion succeeded.
  if (value && format) *format = binary ? PropertyListFormat::Binary : PropertyListFormat::Xml;
  return value;
}

Expected<Bytes> writePropertyList(const PropertyList& value, PropertyListFormat format) {
  // The full node tree is built and checked before anything is serialized, so a refused value
  // produces no partial output.
  auto root = toNode(value, 1);
  if (!root) return root.error();
  char* buffer = nullptr;  // libplist writes nothing unless this starts out null
  std::uint32_t length = 0;
  if (format == PropertyListFormat::Binary) {
    plist_to_bin(root->get(), &buffer, &length);
    if (!buffer) return unwritable("libplist could not write the binary property list.");
    // Each buffer is released by the free function that matches its writer: plist_to_bin_free here
    // and plist_to_xml_free below.
    std::unique_ptr<char, void (*)(char*)> owned(buffer, plist_to_bin_free);
    return Bytes(buffer, buffer + length);
  }
  plist_to_xml(root->get(), &buffer, &length);
  if (!buffer) return unwritable("libplist could not write the XML property list.");
  std::unique_ptr<char, void (*)(char*)> owned(buffer, plist_to_xml_free);
  return Bytes(buffer, buffer + length);
}

}  // namespace platform
