/*
 * Implements JSON values and objects. Value keeps one variant alternative per Kind, in the same
 * order, so kind() is simply the variant index, and its getters answer nullopt or a null pointer
 * for any other kind. Object keeps members in insertion order with unique keys. Up to kLinearLimit
 * members it is scanned linearly; above that it also keeps an open-addressing table of positions,
 * which set extends and which growth and erase rebuild. Deep equality recurses through containers
 * and counts how many container levels it has entered.
 */
#include "platform/base/json_value.h"

#include <functional>

#include "platform/base/assert.h"

namespace platform::json {
namespace {

// Objects up to this size are searched linearly; larger ones keep a hash index.
constexpr std::size_t kLinearLimit = 12;

// What array() and object() answer for a value of another kind. Never destroyed: values are read on
// any thread, also while the program exits.
const std::shared_ptr<Array>& noArray() {
  static const auto* none = new std::shared_ptr<Array>;
  return *none;
}
const std::shared_ptr<Object>& noObject() {
  static const auto* none = new std::shared_ptr<Object>;
  return *none;
}

std::size_t hashKey(std::string_view key) { return std::hash<std::string_view>()(key); }

bool equal(const Value& a, const Value& b, std::size_t depth);

bool equalArrays(const Array& a, const Array& b, std::size_t depth) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!equal(a[i], b[i], depth)) return false;
  return true;
}

// Equal sizes plus every key of a found in b with an equal value means both have the same key set,
// since keys are unique in each object. Member order is ignored, so {"x":1,"y":2} equals
// {"y":2,"x":1}.
bool equalObjects(const Object& a, const Object& b, std::size_t depth) {
  if (a.size() != b.size()) return false;
  for (const auto& [key, value] : a) {
    const Value* other = b.find(key);
    if (!other || !equal(value, *other, depth)) return false;
  }
  return true;
}

bool equal(const Value& a, const Value& b, std::size_t depth) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return *a.boolValue() == *b.boolValue();
    case Kind::Int64:
      return *a.int64() == *b.int64();
    case Kind::UInt64:
      return *a.uint64() == *b.uint64();
    case Kind::Double:
      return *a.doubleValue() == *b.doubleValue();
    case Kind::String:
      return *a.string() == *b.string();
    case Kind::Array:
    case Kind::Object:
      break;
  }
  // depth counts container levels entered. A value that contains itself, compared with a distinct
  // value of the same shape, would otherwise recurse without end.
  PLATFORM_ASSERT(depth < kMaxDepthLimit, "comparing JSON values nested too deeply, or holding a cycle");
  // The pointer test makes a container shared by both sides equal at once, without walking it or
  // spending depth.
  if (a.isArray()) return a.array() == b.array() || equalArrays(*a.array(), *b.array(), depth + 1);
  return a.object() == b.object() || equalObjects(*a.object(), *b.object(), depth + 1);
}

}  // namespace

Value::Value(std::shared_ptr<Array> array) noexcept {
  // A null pointer leaves the variant at index 0, so the value is null rather than an empty array.
  // Index 6 must stay the Array alternative, because kind() casts the index to Kind.
  if (array) data_.emplace<6>(std::move(array));
}

Value::Value(std::shared_ptr<Object> object) noexcept {
  if (object) data_.emplace<7>(std::move(object));
}

std::optional<bool> Value::boolValue() const {
  if (auto* value = std::get_if<1>(&data_)) return *value;
  return std::nullopt;
}

std::optional<std::int64_t> Value::int64() const {
  if (auto* value = std::get_if<2>(&data_)) return *value;
  return std::nullopt;
}

std::optional<std::uint64_t> Value::uint64() const {
  if (auto* value = std::get_if<2>(&data_)) {
    if (*value < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*value);
  }
  if (auto* value = std::get_if<3>(&data_)) return *value;
  return std::nullopt;
}

std::optional<double> Value::doubleValue() const {
  switch (kind()) {
    case Kind::Int64:
      // Integers above 2^53 may round: 9007199254740993 comes back as 9007199254740992.0.
      return static_cast<double>(std::get<2>(data_));
    case Kind::UInt64:
      return static_cast<double>(std::get<3>(data_));
    case Kind::Double:
      return std::get<4>(data_);
    default:
      return std::nullopt;
  }
}

const std::string* Value::string() const { return std::get_if<5>(&data_); }

const std::shared_ptr<Array>& Value::array() const {
  if (auto* value = std::get_if<6>(&data_)) return *value;
  return noArray();
}

const std::shared_ptr<Object>& Value::object() const {
  if (auto* value = std::get_if<7>(&data_)) return *value;
  return noObject();
}

bool operator==(const Value& a, const Value& b) { return equal(a, b, 0); }

Object::Object(std::initializer_list<Entry> entries) {
  entries_.reserve(entries.size());
  // Going through set merges repeated keys: {{"a",1},{"a",2}} holds one member "a" with value 2.
  for (const Entry& entry : entries) set(entry.first, entry.second);
}

std::ptrdiff_t Object::indexOf(std::string_view key) const {
  if (index_.empty()) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].first == key) return static_cast<std::ptrdiff_t>(i);
    return -1;
  }
  std::size_t mask = index_.size() - 1;
  // Linear probing starts from the hash slot. The table is kept at most half full, so a free slot
  // (0) always ends the search for an absent key.
  for (std::size_t slot = hashKey(key) & mask;; slot = (slot + 1) & mask) {
    std::uint32_t entry = index_[slot];
    if (entry == 0) return -1;
    if (entries_[entry - 1].first == key) return static_cast<std::ptrdiff_t>(entry - 1);
  }
}

bool Object::indexEntry(std::size_t position) {
  std::size_t mask = index_.size() - 1;
  const std::string& key = entries_[position].first;
  std::size_t slot = hashKey(key) & mask;
  for (; index_[slot] != 0; slot = (slot + 1) & mask)
    if (entries_[index_[slot] - 1].first == key) return false;
  index_[slot] = static_cast<std::uint32_t>(position + 1);
  return true;
}

void Object::rebuildIndex() {
  index_.clear();
  if (entries_.size() <= kLinearLimit) return;
  std::size_t capacity = 32;
  while (capacity < entries_.size() * 2) capacity *= 2;
  index_.assign(capacity, 0);
  for (std::size_t i = 0; i < entries_.size(); ++i) indexEntry(i);
}

Object::Object(std::vector<Entry> entries) : entries_(std::move(entries)) {
  PLATFORM_ASSERT(entries_.size() < UINT32_MAX, "JSON object too large");
  bool duplicates = false;
  // Small objects compare every pair of keys. The inner break is enough because the outer loop
  // also tests duplicates.
  if (entries_.size() <= kLinearLimit) {
    for (std::size_t i = 1; i < entries_.size() && !duplicates; ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (entries_[i].first == entries_[j].first) {
          duplicates = true;
          break;
        }
  } else {
    std::size_t capacity = 32;
    while (capacity < entries_.size() * 2) capacity *= 2;
    index_.assign(capacity, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (!indexEntry(i)) duplicates = true;
  }
  if (duplicates) mergeDuplicates();
}

void Object::mergeDuplicates() {
  // A moved-from vector is left in an unspecified state, so it is cleared before set refills it.
  // index_ is cleared too, so set starts from a linear object and builds the table again once the
  // count passes kLinearLimit.
  std::vector<Entry> entries = std::move(entries_);
  entries_.clear();
  index_.clear();
  for (Entry& entry : entries) set(std::move(entry.first), std::move(entry.second));
}

const Value* Object::find(std::string_view key) const {
  std::ptrdiff_t position = indexOf(key);
  return position < 0 ? nullptr : &entries_[static_cast<std::size_t>(position)].second;
}

Value* Object::find(std::string_view key) {
  std::ptrdiff_t position = indexOf(key);
  return position < 0 ? nullptr : &entries_[static_cast<std::size_t>(position)].second;
}

Value& Object::set(std::string key, Value value) {
  std::ptrdiff_t position = indexOf(key);
  if (position >= 0) {
    Value& slot = entries_[static_cast<std::size_t>(position)].second;
    slot = std::move(value);
    return slot;
  }
  PLATFORM_ASSERT(entries_.size() < UINT32_MAX, "JSON object too large");
  entries_.emplace_back(std::move(key), std::move(value));
  // The 13th member creates the table through rebuildIndex (26 > 0). The 14th to 16th are entered
  // directly, and the 17th (34 > 32) doubles the table to 64.
  if (entries_.size() > kLinearLimit) {
    // Keep the table at most half full.
    if (entries_.size() * 2 > index_.size())
      rebuildIndex();
    else
      indexEntry(entries_.size() - 1);
  }
  return entries_.back().second;
}

Value& Object::operator[](std::string_view key) {
  if (Value* value = find(key)) return *value;
  return set(std::string(key), Value());
}

bool Object::erase(std::string_view key) {
  std::ptrdiff_t position = indexOf(key);
  if (position < 0) return false;
  // Erasing shifts every later position down by one, so the whole table must be rebuilt. It is
  // dropped once the object falls to kLinearLimit members or fewer.
  entries_.erase(entries_.begin() + position);
  rebuildIndex();
  return true;
}

std::shared_ptr<Array> makeArray(std::initializer_list<Value> values) { return std::make_shared<Array>(values); }

std::shared_ptr<Object> makeObject(std::initializer_list<Object::Entry> entries) {
  return std::make_shared<Object>(entries);
}

}  // namespace platform::json
