// The value of one stored property of an object: absent, or one typed value. Absent is neither the
// empty string nor zero.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/base/bytes.h"
#include "platform/base/date.h"
#include "platform/store/object_id.h"

namespace platform {

// The kinds of attribute a model can declare. Both integer kinds are stored as SQLite's 64-bit
// INTEGER; they differ in what the model declares. Booleans are stored as 0 or 1, dates as seconds
// since 1970 in a REAL (sub-second precision), binary data as a BLOB.
enum class AttributeType { String, Bool, Integer, Integer64, Double, Date, Binary };

std::string_view attributeTypeName(AttributeType type);

class Value {
 public:
  enum class Kind { Absent, String, Bool, Integer, Double, Date, Binary, Object };

  Value() = default;
  Value(std::nullopt_t) {}
  Value(std::nullptr_t) {}
  Value(std::string text) : storage_(std::move(text)) {}
  Value(std::string_view text) : storage_(std::string(text)) {}
  Value(const char* text) : storage_(std::string(text)) {}
  Value(bool flag) : storage_(flag) {}
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  Value(T number) : storage_(static_cast<std::int64_t>(number)) {}
  // SQLite stores NaN as NULL, so a NaN is absent here too.
  Value(double number);
  Value(Date date);
  Value(Bytes bytes) : storage_(std::move(bytes)) {}
  Value(ObjectId id);
  template <class T>
  Value(const std::optional<T>& optional) {
    if (optional) *this = Value(*optional);
  }

  Kind kind() const { return static_cast<Kind>(storage_.index()); }
  bool isAbsent() const { return storage_.index() == 0; }

  // The value when it is of that kind, else nullptr.
  const std::string* string() const { return std::get_if<std::string>(&storage_); }
  const bool* boolean() const { return std::get_if<bool>(&storage_); }
  const std::int64_t* integer() const { return std::get_if<std::int64_t>(&storage_); }
  const double* real() const { return std::get_if<double>(&storage_); }
  const Date* date() const { return std::get_if<Date>(&storage_); }
  const Bytes* bytes() const { return std::get_if<Bytes>(&storage_); }
  const ObjectId* object() const { return std::get_if<ObjectId>(&storage_); }

  // Whether the value is a number (bool, integer or double).
  bool isNumeric() const;

  // Exact equality: same kind and same value (absent equals absent).
  bool operator==(const Value& other) const { return storage_ == other.storage_; }

  // A short text for messages and descriptions: strings quoted, absent as nil.
  std::string description() const;

 private:
  std::variant<std::monostate, std::string, bool, std::int64_t, double, Date, Bytes, ObjectId> storage_;
};

}  // namespace platform
