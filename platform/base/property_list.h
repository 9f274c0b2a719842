// Property-list values (string, integer, real, boolean, date, data, array, dictionary, UID) and their
// XML and binary file forms, read and written through libplist.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/date.h"
#include "platform/base/error.h"

namespace platform {

// Error domain of reading and writing property lists.
inline constexpr const char* kPropertyListErrorDomain = "PropertyListErrorDomain";
enum PropertyListErrorCode : std::int64_t {
  kPropertyListReadCorruptError = 1,  // not a property list, or one libplist rejects
  kPropertyListTooLargeError = 2,     // over the size, node-count or nesting limits
  kPropertyListWriteInvalidError = 3, // a value the file format cannot hold
};

// Limits that keep hostile input from exhausting the stack or memory.
inline constexpr std::size_t kPropertyListMaxBytes = 32u << 20;
inline constexpr std::size_t kPropertyListMaxDepth = 512;
inline constexpr std::size_t kPropertyListMaxNodes = 1u << 20;

enum class PropertyListFormat { Xml, Binary };

class PropertyList {
 public:
  enum class Type { String, Integer, Real, Boolean, Date, Data, Array, Dictionary, Uid };
  using Array = std::vector<PropertyList>;
  using Dictionary = std::map<std::string, PropertyList, std::less<>>;
  // A reference into a keyed archive's object table.
  struct Uid {
    std::uint64_t value = 0;
    bool operator==(const Uid&) const = default;
  };

  // An empty dictionary.
  PropertyList() : value_(Dictionary()) {}
  PropertyList(std::string value) : value_(std::move(value)) {}
  PropertyList(std::string_view value) : value_(std::string(value)) {}
  PropertyList(const char* value) : value_(std::string(value)) {}
  PropertyList(bool value) : value_(value) {}
  PropertyList(double value) : value_(value) {}
  PropertyList(Date value) : value_(value) {}
  PropertyList(Bytes value) : value_(std::move(value)) {}
  PropertyList(Array value) : value_(std::move(value)) {}
  PropertyList(Dictionary value) : value_(std::move(value)) {}
  PropertyList(Uid value) : value_(value) {}
  // Any integer type but bool. Unsigned values above INT64_MAX stay unsigned; all others are signed.
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  PropertyList(T value) {
    if constexpr (std::is_unsigned_v<T>) {
      if (static_cast<std::uint64_t>(value) > static_cast<std::uint64_t>(INT64_MAX)) {
        value_ = LargeUnsigned{static_cast<std::uint64_t>(value)};
        return;
      }
    }
    value_ = static_cast<std::int64_t>(value);
  }

  Type type() const;
  bool is(Type type) const { return this->type() == type; }

  // The value when it has that type, else nothing (nullptr for the reference accessors).
  const std::string* asString() const { return std::get_if<std::string>(&value_); }
  // A signed integer, or an unsigned one up to INT64_MAX.
  std::optional<std::int64_t> asInteger() const;
  // A non-negative integer.
  std::optional<std::uint64_t> asUnsignedInteger() const;
  std::optional<double> asReal() const;
  std::optional<bool> asBoolean() const;
  std::optional<Date> asDate() const;
  std::optional<Uid> asUid() const;
  const Bytes* asData() const { return std::get_if<Bytes>(&value_); }
  const Array* asArray() const { return std::get_if<Array>(&value_); }
  Array* asArray() { return std::get_if<Array>(&value_); }
  const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&value_); }
  Dictionary* asDictionary() { return std::get_if<Dictionary>(&value_); }

  // The value under `key` when this is a dictionary holding it.
  const PropertyList* find(std::string_view key) const;

  bool operator==(const PropertyList& other) const = default;

 private:
  struct LargeUnsigned {
    std::uint64_t value = 0;
    bool operator==(const LargeUnsigned&) const = default;
  };
  std::variant<std::string, std::int64_t, LargeUnsigned, double, bool, Date, Bytes, Array, Dictionary, Uid> value_;
};

// Reads a property list in either format (told apart by the "bplist" header). Binary input is
// checked before libplist parses it (objects inside the file, no reference cycles, dictionary keys
// that are strings without NUL, nesting and the tree with shared objects copied within the limits
// above); XML input must hold no NUL byte and nest within the depth limit. Input that fails a check,
// or that libplist rejects, is an error in kPropertyListErrorDomain. When `format` is given it
// receives the format that was read.
Expected<PropertyList> readPropertyList(std::span<const std::uint8_t> bytes, PropertyListFormat* format = nullptr);

// Writes a property list. Strings and keys holding NUL, dates libplist cannot hold and nesting over
// the depth limit are errors (kPropertyListWriteInvalidError).
Expected<Bytes> writePropertyList(const PropertyList& value, PropertyListFormat format);

}  // namespace platform
