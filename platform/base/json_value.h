// JSON values whose arrays and objects are shared, mutable containers: copying a Value copies a
// reference to the same container, so a change made through one holder is seen by every other.
// Containers are not synchronised: threads may read a shared container at once, but a change must
// not overlap any other access to it.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform::json {

class Array;
class Object;

// The deepest nesting that parsing and writing may be allowed to reach, and that deep comparison
// accepts: past it the recursion of comparison and destruction would risk the thread's stack.
inline constexpr std::size_t kMaxDepthLimit = 2048;

enum class Kind : std::uint8_t { Null, Bool, Int64, UInt64, Double, String, Array, Object };

class Value {
 public:
  Value() noexcept = default;  // null
  Value(std::nullptr_t) noexcept {}
  Value(bool value) noexcept : data_(std::in_place_index<1>, value) {}
  template <std::signed_integral T>
    requires(!std::same_as<T, bool>)
  Value(T value) noexcept : data_(std::in_place_index<2>, static_cast<std::int64_t>(value)) {}
  // Unsigned values up to INT64_MAX are stored as signed integers, so one number has one form.
  template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>)
  Value(T value) noexcept {
    if (static_cast<std::uint64_t>(value) <= static_cast<std::uint64_t>(INT64_MAX))
      data_.template emplace<2>(static_cast<std::int64_t>(value));
    else
      data_.template emplace<3>(static_cast<std::uint64_t>(value));
  }
  template <std::floating_point T>
  Value(T value) noexcept : data_(std::in_place_index<4>, static_cast<double>(value)) {}
  Value(std::string value) noexcept : data_(std::in_place_index<5>, std::move(value)) {}
  Value(std::string_view value) : data_(std::in_place_index<5>, value) {}
  Value(const char* value) : data_(std::in_place_index<5>, value) {}
  // A null pointer gives the null value.
  Value(std::shared_ptr<Array> array) noexcept;
  Value(std::shared_ptr<Object> object) noexcept;

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool isNull() const { return kind() == Kind::Null; }
  bool isBool() const { return kind() == Kind::Bool; }
  bool isInteger() const { return kind() == Kind::Int64 || kind() == Kind::UInt64; }
  bool isNumber() const { return isInteger() || kind() == Kind::Double; }
  bool isString() const { return kind() == Kind::String; }
  bool isArray() const { return kind() == Kind::Array; }
  bool isObject() const { return kind() == Kind::Object; }

  // Typed access: nullopt or nullptr when the value is of another kind (never an assertion, since
  // values often come from outside). A boolean is not a number and a number is not a boolean.
  std::optional<bool> boolValue() const;
  // An integer that fits; doubles are not converted.
  std::optional<std::int64_t> int64() const;
  std::optional<std::uint64_t> uint64() const;
  // Any number, integers converted to the nearest double.
  std::optional<double> doubleValue() const;
  const std::string* string() const;
  // The shared container, or a null pointer for another kind.
  const std::shared_ptr<Array>& array() const;
  const std::shared_ptr<Object>& object() const;

  // Deep comparison. Kinds must match (1 and 1.0 differ; a signed and an unsigned integer are the
  // same number only when equal, which the single stored form makes a kind match); objects compare
  // as unordered maps; containers shared by both sides are equal without a look inside.
  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, std::shared_ptr<Array>,
               std::shared_ptr<Object>>
      data_;
};

// A JSON array: a vector of values, shared through std::shared_ptr<Array>.
class Array : public std::vector<Value> {
 public:
  using std::vector<Value>::vector;
};

// A JSON object: members in insertion order with lookup by key. Keys are unique: setting an
// existing key replaces its value in place. Large objects keep a hash index for lookup.
class Object {
 public:
  using Entry = std::pair<std::string, Value>;

  Object() = default;
  Object(std::initializer_list<Entry> entries);
  // Takes over `entries`; of duplicate keys the last value wins, at the first key's position.
  explicit Object(std::vector<Entry> entries);
  Object(const Object& other) = default;
  Object(Object&& other) noexcept = default;
  Object& operator=(const Object& other) = default;
  Object& operator=(Object&& other) noexcept = default;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const std::vector<Entry>& entries() const { return entries_; }
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

  // The value under `key`, or nullptr when the key is absent (a present null is a null Value).
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Sets `key` to `value`: replaces an existing value in place, else appends the key.
  Value& set(std::string key, Value value);
  // The value under `key`, added as null when absent.
  Value& operator[](std::string_view key);
  // Removes `key`; returns whether it was present.
  bool erase(std::string_view key);
  void reserve(std::size_t count) { entries_.reserve(count); }

 private:
  std::ptrdiff_t indexOf(std::string_view key) const;
  void rebuildIndex();
  // Enters entry `position` in the index unless its key is there already; returns whether it was
  // entered.
  bool indexEntry(std::size_t position);
  // Merges duplicate keys of entries_ (last value wins, at the first position) and rebuilds the index.
  void mergeDuplicates();

  std::vector<Entry> entries_;
  // Open-addressing table of entry positions plus one (0 marks a free slot), kept only while the
  // object is larger than a linear scan handles well; its size is a power of two.
  std::vector<std::uint32_t> index_;
};

// New shared containers.
std::shared_ptr<Array> makeArray(std::initializer_list<Value> values = {});
std::shared_ptr<Object> makeObject(std::initializer_list<Object::Entry> entries = {});

}  // namespace platform::json
