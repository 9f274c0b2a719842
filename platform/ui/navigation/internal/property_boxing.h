// Boxing of the optional values of declared properties: absent reads as null and null sets absent.
// A value of the wrong kind sets absent too.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/observe/property_value.h"

namespace platform::ui::detail {

inline PropertyValue boxString(const std::optional<std::string>& value) {
  return value ? PropertyValue(*value) : PropertyValue();
}

inline std::optional<std::string> unboxString(const PropertyValue& value) {
  if (const std::string* s = value.json().string()) return *s;
  return std::nullopt;
}

template <class T>
PropertyValue boxOptional(const std::optional<T>& value) {
  return value ? PropertyValue::of(*value) : PropertyValue();
}

template <class T>
std::optional<T> unboxOptional(const PropertyValue& value) {
  if (const T* v = value.as<T>()) return *v;
  return std::nullopt;
}

template <class T>
T unboxOr(const PropertyValue& value, T fallback) {
  if (const T* v = value.as<T>()) return *v;
  return fallback;
}

}  // namespace platform::ui::detail
