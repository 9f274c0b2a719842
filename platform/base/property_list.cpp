/*
 * Implements the PropertyList accessors that are not inline. Each one reads the single variant
 * `value_` with `std::visit` or `std::get_if`. Integers are stored in one of two alternatives:
 * `std::int64_t`, or `LargeUnsigned` for unsigned values above INT64_MAX. The integer accessors
 * combine these two so that callers see one integer type.
 */
#include "platform/base/property_list.h"

namespace platform {

PropertyList::Type PropertyList::type() const {
  struct Visitor {
    Type operator()(const std::string&) const { return Type::String; }
    Type operator()(std::int64_t) const { return Type::Integer; }
    // Both integer alternatives report Integer, so callers cannot tell a large unsigned value from
    // a signed one by its type alone.
    Type operator()(LargeUnsigned) const { return Type::Integer; }
    Type operator()(double) const { return Type::Real; }
    Type operator()(bool) const { return Type::Boolean; }
    Type operator()(Date) const { return Type::Date; }
    Type operator()(const Bytes&) const { return Type::Data; }
    Type operator()(const Array&) const { return Type::Array; }
    Type operator()(const Dictionary&) const { return Type::Dictionary; }
    Type operator()(Uid) const { return Type::Uid; }
  };
  return std::visit(Visitor{}, value_);
}

// Only the signed alternative answers here, so a `LargeUnsigned` such as 2^63 yields nothing
// rather than a wrapped negative.
std::optional<std::int64_t> PropertyList::asInteger() const {
  if (const auto* value = std::get_if<std::int64_t>(&value_)) return *value;
  return std::nullopt;
}

std::optional<std::uint64_t> PropertyList::asUnsignedInteger() const {
  // A signed value converts only when it is not negative: 5 gives 5, and -1 gives nothing. A
  // `LargeUnsigned` value is returned whole.
  if (const auto* value = std::get_if<std::int64_t>(&value_)) {
    if (*value < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*value);
  }
  if (const auto* value = std::get_if<LargeUnsigned>(&value_)) return value->value;
  return std::nullopt;
}

std::optional<double> PropertyList::asReal() const {
  if (const auto* value = std::get_if<double>(&value_)) return *value;
  return std::nullopt;
}

std::optional<bool> PropertyList::asBoolean() const {
  if (const auto* value = std::get_if<bool>(&value_)) return *value;
  return std::nullopt;
}

std::optional<Date> PropertyList::asDate() const {
  if (const auto* value = std::get_if<Date>(&value_)) return *value;
  return std::nullopt;
}

std::optional<PropertyList::Uid> PropertyList::asUid() const {
  if (const auto* value = std::get_if<Uid>(&value_)) return *value;
  return std::nullopt;
}

const PropertyList* PropertyList::find(std::string_view key) const {
  const auto* dictionary = asDictionary();
  if (!dictionary) return nullptr;
  // The dictionary's `std::less<>` comparator is transparent, so the `string_view` key is looked
  // up without building a `std::string`.
  auto it = dictionary->find(key);
  return it == dictionary->end() ? nullptr : &it->second;
}

}  // namespace platform
