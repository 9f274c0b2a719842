// Small shared functions of the REST client: numbers that the API writes as strings, and the
// equality tests used by object comparison and by tickets. Pure functions, safe from any thread.
#pragma once

#include <memory>
#include <optional>

#include "platform/base/json_value.h"

// A number for a numeric string, and any other value unchanged. The API writes 64-bit integers as
// JSON strings, so numeric getters read through this:
// - a string holding "." is read as a decimal number ("1.5" gives 1.5; text without digits around
//   the period gives NaN);
// - else one starting with "-" gives the signed 64-bit value of its leading integer (0 when there
//   is none; the smallest value on overflow);
// - else the unsigned 64-bit value of its leading digits after leading white space (0 when there
//   are none; the largest value on overflow).
platform::json::Value JRCR_EnsureNSNumber(const platform::json::Value& value);

// Both true or both false.
inline bool JRCR_AreBoolsEqual(bool a, bool b) { return ((a ? 1 : 0) ^ (b ? 1 : 0) ^ 1) != 0; }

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

// Two JSON values, each possibly absent (nullptr): both absent, or both present and deeply equal.
inline bool JRCR_AreEqualOrBothNil(const platform::json::Value* a, const platform::json::Value* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return *a == *b;
}
