// Small shared functions of the REST client: the equality test used by the date-time values.
#pragma once

#include <memory>
#include <optional>

// Both absent, or both present and equal.
template <class T>
bool JRCR_AreEqualOrBothNil(const std::optional<T>& a, const std::optional<T>& b) {
  if (!a && !b) return true;
  if (!a || !b) return false;
  return *a == *b;
}

// The same object (both null included), or both present and equal.
template <class T>
bool JRCR_AreEqualOrBothNil(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return *a == *b;
}
