/*
 * Builds, reads and compares property values. Each accessor picks one alternative of the variant,
 * and equality first matches the alternative, then applies that alternative's own rule.
 */
#include "platform/ui/observe/property_value.h"

namespace platform::ui {

// A JSON null is stored as the empty alternative, so a PropertyValue made from json::Value() is
// null and equals PropertyValue().
PropertyValue::PropertyValue(json::Value value) {
  if (!value.isNull()) data_ = std::move(value);
}

bool PropertyValue::isNull() const { return std::holds_alternative<std::monostate>(data_); }

// Hands back a function-local static null rather than a temporary, so the returned reference stays
// valid; values holding an object or another type read as this null too.
const json::Value& PropertyValue::json() const {
  static const json::Value null;
  auto* value = std::get_if<json::Value>(&data_);
  return value ? *value : null;
}

const std::shared_ptr<ObservableObject>& PropertyValue::object() const {
  static const std::shared_ptr<ObservableObject> none;
  auto* object = std::get_if<std::shared_ptr<ObservableObject>>(&data_);
  return object ? *object : none;
}

bool operator==(const PropertyValue& a, const PropertyValue& b) {
  if (a.data_.index() != b.data_.index()) return false;
  // A type without operator== recorded no equal function, so it never equals anything, itself
  // included.
  if (auto* other = std::get_if<PropertyValue::Other>(&a.data_)) {
    auto& theirs = std::get<PropertyValue::Other>(b.data_);
    return other->equal && other->value.type() == theirs.value.type() && other->equal(other->value, theirs.value);
  }
  if (auto* small = std::get_if<PropertyValue::Small>(&a.data_)) {
    auto& theirs = std::get<PropertyValue::Small>(b.data_);
    return small->equal && *small->type == *theirs.type && small->equal(small->bytes, theirs.bytes);
  }
  if (auto* json = std::get_if<json::Value>(&a.data_)) return *json == std::get<json::Value>(b.data_);
  if (auto* object = std::get_if<std::shared_ptr<ObservableObject>>(&a.data_))
    return *object == std::get<std::shared_ptr<ObservableObject>>(b.data_);
  // Both hold the empty alternative: null equals null.
  return true;
}

}  // namespace platform::ui
