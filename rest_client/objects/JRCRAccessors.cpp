/*
 * Reads and writes one property of an API object through its stored JSON, with a per-key cache of
 * built values (date-times, arrays, objects) kept beside it. Scalar getters convert whatever is
 * stored (number, boolean or numeric string) into the target type, clamping or wrapping where it
 * does not fit, and scalar setters store a JSON number or boolean. getObject and getBoxed switch
 * on the accessor's row and pass each other the rows they do not handle; setObject and setBoxed do
 * the same. Object setters store the JSON first and then set or clear the cache entry, so a later
 * get sees the new value.
 */
#include "rest_client/objects/JRCRAccessors.h"

#include <cmath>
#include <limits>
#include <string>

#include "rest_client/JRCRDateTime.h"
#include "rest_client/JRCRUtilities.h"
#include "rest_client/objects/JRCRObject.h"

namespace {

using platform::json::Value;

// The number a stored value stands for: numbers and booleans as they are, strings through
// JRCR_EnsureNSNumber; nothing for other kinds.
std::optional<Value> numberUnder(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor) {
  const Value* stored = owner.JSONValueForKey(accessor.jsonKey);
  if (stored == nullptr) return std::nullopt;
  if (stored->isNumber() || stored->isBool()) return *stored;
  // Strings are read as numbers: "12" gives 12, "1.5" gives 1.5, a string without digits gives 0,
  // or NaN when it holds a period.
  if (stored->isString()) return JRCR_EnsureNSNumber(*stored);
  return std::nullopt;
}

// Converts a double into Int: NaN gives 0, a value at or beyond either limit gives that limit
// (1e30 gives the maximum), and anything else truncates toward zero.
template <class Int>
Int saturate(double value) {
  if (std::isnan(value)) return 0;
  // The limits are compared as doubles before the cast, so the cast only ever sees values inside
  // Int's range. The maximum rounds up to 2^63 as a double, so any value reaching it takes the
  // limit.
  if (value <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  if (value >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

std::int64_t asInt64(const Value& number) {
  // The integer readings are tried before the double one, so a stored 64-bit integer keeps every
  // bit.
  if (auto value = number.int64()) return *value;
  if (auto value = number.uint64()) return static_cast<std::int64_t>(*value);  // wraps, as a C cast
  if (auto flag = number.boolValue()) return *flag ? 1 : 0;
  if (auto value = number.doubleValue()) return saturate<std::int64_t>(*value);
  return 0;
}

std::uint64_t asUInt64(const Value& number) {
  if (auto value = number.uint64()) return *value;
  if (auto value = number.int64()) return static_cast<std::uint64_t>(*value);  // wraps, as a C cast
  if (auto flag = number.boolValue()) return *flag ? 1 : 0;
  if (auto value = number.doubleValue()) {
    // Negative doubles are clamped as signed values and then wrap, as the integer branch does:
    // -1.0 gives 2^64 - 1.
    return *value < 0 ? static_cast<std::uint64_t>(saturate<std::int64_t>(*value)) : saturate<std::uint64_t>(*value);
  }
  return 0;
}

double asDouble(const Value& number) {
  // A boolean counts as 1 or 0; a kind without a double reading counts as 0.
  if (auto flag = number.boolValue()) return *flag ? 1 : 0;
  return number.doubleValue().value_or(0);
}

// A string's truth value: after white space and a sign, leading zeros are skipped; "Y", "y", "T",
// "t" or a digit 1 to 9 then mean true.
bool stringTruth(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  // Zeros alone, or nothing, after the prefix mean false: "000" and "-0" give false, "-007" gives
  // true, and "0.5" stops at the period and gives false.
  if (i == text.size()) return false;
  const char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

void store(JRCRRuntimeCommon& owner, const JRCRAccessor& accessor, std::optional<Value> value) {
  owner.setJSONValue(std::move(value), accessor.jsonKey);
}

// The cached value, if any.
const JRCRAPIValue* cached(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor) {
  return owner.cacheChildForKey(accessor.jsonKey);
}

void cache(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor, JRCRAPIValue value) {
  owner.setCacheChild(std::move(value), accessor.jsonKey);
}

JRCRAPIValue getDateTime(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor) {
  // A cached entry wins over the stored JSON, which is why the object setters below refresh or
  // clear it.
  if (const JRCRAPIValue* hit = cached(owner, accessor)) return *hit;
  const Value* stored = owner.JSONValueForKey(accessor.jsonKey);
  if (stored == nullptr) return {};
  if (stored->isNull()) {
    cache(owner, accessor, {});
    // The JSON null is answered as kJRCRNull rather than as nothing, so callers can tell a stored
    // null from an absent key.
    return JRCRAPIValue(kJRCRNull);
  }
  const std::string* text = stored->string();
  if (text == nullptr) return JRCRAPIValue(*stored);  // not a date-time: handed back as stored, uncached
  // An unreadable string still yields a value: the null date-time becomes nothing through the
  // constructor, and that nothing is what gets cached.
  JRCRAPIValue value(JRCRDateTime::dateTimeWithRFC3339String(*text));
  cache(owner, accessor, value);
  return value;
}

void setDateTime(JRCRRuntimeCommon& owner, const JRCRAccessor& accessor, const JRCRAPIValue& value) {
  if (value.isNull()) {
    store(owner, accessor, Value());
    cache(owner, accessor, {});
    return;
  }
  if (const auto* dateTime = value.dateTime()) {
    // The date-time's string form is stored and the very object is cached, so the next get returns
    // the same instance.
    store(owner, accessor, Value((*dateTime)->stringValue()));
    cache(owner, accessor, value);
    return;
  }
  // Nothing removes the key; a value of another kind is stored in its JSON form, uncached.
  store(owner, accessor, JRCRRuntimeCommon::jsonFromAPIObject(value, nullptr, nullptr));
  cache(owner, accessor, {});
}

JRCRAPIValue getArray(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor) {
  if (const JRCRAPIValue* hit = cached(owner, accessor)) return *hit;
  const Value* stored = owner.JSONValueForKey(accessor.jsonKey);
  if (stored == nullptr) return {};
  // Only a JSON array is built into values of accessor.valueClass; any other stored kind is handed
  // back as JSON. Either result is cached.
  JRCRAPIValue value = stored->isArray()
                           ? JRCRRuntimeCommon::objectFromJSON(*stored, accessor.valueClass, owner.objectClassResolver(), nullptr)
                           : JRCRAPIValue(*stored);
  cache(owner, accessor, value);
  return value;
}

void setArray(JRCRRuntimeCommon& owner, const JRCRAccessor& accessor, const JRCRAPIValue& value) {
  store(owner, accessor, JRCRRuntimeCommon::jsonFromAPIObject(value, accessor.valueClass, nullptr));
  // The value is cached as given, so the getter hands back the very array the setter received
  // rather than one rebuilt from the JSON.
  cache(owner, accessor, value);
}

JRCRAPIValue getAnyObject(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor) {
  if (const JRCRAPIValue* hit = cached(owner, accessor)) return *hit;
  const Value* stored = owner.JSONValueForKey(accessor.jsonKey);
  if (stored == nullptr) return {};
  bool cacheable = false;
  // objectFromJSON reports through `cacheable` whether the built value may be kept; when it may
  // not, the entry is set to nothing and each get rebuilds from the JSON.
  JRCRAPIValue value = JRCRRuntimeCommon::objectFromJSON(*stored, nullptr, owner.objectClassResolver(), &cacheable);
  cache(owner, accessor, cacheable ? value : JRCRAPIValue());
  return value;
}

void setAnyObject(JRCRRuntimeCommon& owner, const JRCRAccessor& accessor, const JRCRAPIValue& value) {
  bool cacheable = false;
  store(owner, accessor, JRCRRuntimeCommon::jsonFromAPIObject(value, nullptr, &cacheable));
  cache(owner, accessor, cacheable ? value : JRCRAPIValue());
}

JRCRAPIValue getNamedObject(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor) {
  if (const JRCRAPIValue* hit = cached(owner, accessor)) return *hit;
  const Value* stored = owner.JSONValueForKey(accessor.jsonKey);
  if (stored == nullptr) return {};
  // Only a JSON object is built, using accessor.valueClass and the owner's resolver, and the
  // result is cached.
  if (stored->isObject()) {
    JRCRAPIValue value(JRCRObject::objectForJSON(*stored, accessor.valueClass, owner.objectClassResolver()));
    cache(owner, accessor, value);
    return value;
  }
  if (stored->isNull()) {
    cache(owner, accessor, {});
    return JRCRAPIValue(kJRCRNull);
  }
  return JRCRAPIValue(*stored);  // not an object: handed back as stored, uncached
}

void setNamedObject(JRCRRuntimeCommon& owner, const JRCRAccessor& accessor, const JRCRAPIValue& value) {
  if (value.isNull()) {
    store(owner, accessor, Value());
    cache(owner, accessor, {});
    return;
  }
  // An object is cached as given. Any other kind is stored in its JSON form with its cache entry
  // set to nothing, so the next get reads that JSON.
  if (value.object() != nullptr) {
    store(owner, accessor, JRCRRuntimeCommon::jsonFromAPIObject(value, nullptr, nullptr));
    cache(owner, accessor, value);
    return;
  }
  store(owner, accessor, JRCRRuntimeCommon::jsonFromAPIObject(value, nullptr, nullptr));
  cache(owner, accessor, {});
}

}  // namespace

namespace JRCRAccessors {

std::int64_t getInt64(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor) {
  // Absent or non-numeric storage (an array, an object or the JSON null) reads as 0.
  auto number = numberUnder(owner, accessor);
  return number ? asInt64(*number) : 0;
}

std::uint64_t getUInt64(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor) {
  auto number = numberUnder(owner, accessor);
  return number ? asUInt64(*number) : 0;
}

float getFloat(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor) {
  // The double reading is narrowed, so "0.1" becomes the nearest float.
  return static_cast<float>(getDouble(owner, accessor));
}

double getDouble(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor) {
  auto number = numberUnder(owner, accessor);
  return number ? asDouble(*number) : 0;
}

bool getBool(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor) {
  const Value* stored = owner.JSONValueForKey(accessor.jsonKey);
  if (stored == nullptr) return false;
  // The checks run in order: a boolean answers directly, a string by its first significant
  // character ("false" is false, while "true" and "yes" are true), and a number by being non-zero.
  // Other kinds give false.
  if (auto flag = stored->boolValue()) return *flag;
  if (const std::string* text = stored->string()) return stringTruth(*text);
  if (auto value = stored->doubleValue()) return *value != 0;
  return false;
}

// Scalar setters only store the JSON; they do not touch the cache entry.
void setInt64(JRCRRuntimeCommon& owner, const JRCRAccessor& accessor, std::int64_t value) { store(owner, accessor, Value(value)); }
void setUInt64(JRCRRuntimeCommon& owner, const JRCRAccessor& accessor, std::uint64_t value) { store(owner, accessor, Value(value)); }
void setFloat(JRCRRuntimeCommon& owner, const JRCRAccessor& accessor, float value) { store(owner, accessor, Value(value)); }
void setDouble(JRCRRuntimeCommon& owner, const JRCRAccessor& accessor, double value) { store(owner, accessor, Value(value)); }
void setBool(JRCRRuntimeCommon& owner, const JRCRAccessor& accessor, bool value) { store(owner, accessor, Value(value)); }

std::optional<platform::Date> getDate(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor) {
  // A cached date-time answers with its instant. A cached entry of any other kind, such as nothing
  // after an unreadable string, answers nothing without parsing again.
  if (const JRCRAPIValue* hit = cached(owner, accessor)) {
    const auto* dateTime = hit->dateTime();
    return dateTime && *dateTime ? (*dateTime)->date() : std::nullopt;
  }
  const Value* stored = owner.JSONValueForKey(accessor.jsonKey);
  const std::string* text = stored ? stored->string() : nullptr;
  // Without a cache entry the stored string is parsed directly, and no date-time value is built or
  // cached.
  return text ? JRCRDateTime::dateWithRFC3339String(*text) : std::nullopt;
}

JRCRAPIValue getObject(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor) {
  switch (accessor.row) {
    case JRCRDynamicImpInfo::String: {
      const Value* stored = owner.JSONValueForKey(accessor.jsonKey);
      return stored ? JRCRAPIValue(*stored) : JRCRAPIValue();
    }
    case JRCRDynamicImpInfo::Number: {
      const Value* stored = owner.JSONValueForKey(accessor.jsonKey);
      // A numeric string is turned into a number here, so "42" reads back as 42.
      return stored ? JRCRAPIValue(JRCR_EnsureNSNumber(*stored)) : JRCRAPIValue();
    }
    case JRCRDynamicImpInfo::DateTime: return getDateTime(owner, accessor);
    case JRCRDynamicImpInfo::Array: return getArray(owner, accessor);
    case JRCRDynamicImpInfo::AnyObject: return getAnyObject(owner, accessor);
    case JRCRDynamicImpInfo::NamedObject: return getNamedObject(owner, accessor);
    default: return getBoxed(owner, accessor);
  }
}

void setObject(JRCRRuntimeCommon& owner, const JRCRAccessor& accessor, const JRCRAPIValue& value) {
  switch (accessor.row) {
    case JRCRDynamicImpInfo::String:
    case JRCRDynamicImpInfo::Number:
      // Stored as given (a copy of a string; a number unchanged, even one given as a string).
      store(owner, accessor, JRCRRuntimeCommon::jsonFromAPIObject(value, nullptr, nullptr));
      return;
    case JRCRDynamicImpInfo::DateTime: setDateTime(owner, accessor, value); return;
    case JRCRDynamicImpInfo::Array: setArray(owner, accessor, value); return;
    case JRCRDynamicImpInfo::AnyObject: setAnyObject(owner, accessor, value); return;
    case JRCRDynamicImpInfo::NamedObject: setNamedObject(owner, accessor, value); return;
    default: setBoxed(owner, accessor, value); return;
  }
}

JRCRAPIValue getBoxed(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor) {
  switch (accessor.row) {
    // Each scalar row boxes its typed getter's result, so stored text such as "7" comes back as
    // the number 7, and an absent key as 0 or false.
    case JRCRDynamicImpInfo::SignedInteger: return JRCRAPIValue(Value(getInt64(owner, accessor)));
    case JRCRDynamicImpInfo::UnsignedInteger: return JRCRAPIValue(Value(getUInt64(owner, accessor)));
    case JRCRDynamicImpInfo::Float: return JRCRAPIValue(Value(getFloat(owner, accessor)));
    case JRCRDynamicImpInfo::Double: return JRCRAPIValue(Value(getDouble(owner, accessor)));
    case JRCRDynamicImpInfo::Boolean: return JRCRAPIValue(Value(getBool(owner, accessor)));
    default: return getObject(owner, accessor);
  }
}

void setBoxed(JRCRRuntimeCommon& owner, const JRCRAccessor& accessor, const JRCRAPIValue& value) {
  // A value that is not JSON (nothing, an object, a date-time or an array) writes 0 or false for
  // the scalar rows instead of leaving the key as it was.
  const Value* json = value.json();
  switch (accessor.row) {
    case JRCRDynamicImpInfo::SignedInteger:
      // Numeric strings are converted before narrowing: "-12" stores -12 and "abc" stores 0.
      setInt64(owner, accessor, json ? asInt64(JRCR_EnsureNSNumber(*json)) : 0);
      return;
    case JRCRDynamicImpInfo::UnsignedInteger:
      setUInt64(owner, accessor, json ? asUInt64(JRCR_EnsureNSNumber(*json)) : 0);
      return;
    case JRCRDynamicImpInfo::Float:
      setFloat(owner, accessor, static_cast<float>(json ? asDouble(JRCR_EnsureNSNumber(*json)) : 0));
      return;
    case JRCRDynamicImpInfo::Double:
      setDouble(owner, accessor, json ? asDouble(JRCR_EnsureNSNumber(*json)) : 0);
      return;
    case JRCRDynamicImpInfo::Boolean: {
      bool flag = false;
      // Strings use the same first-character rule as getBool; other JSON goes through asDouble, so
      // true or 3 store true and the JSON null stores false.
      if (json) flag = json->isString() ? stringTruth(*json->string()) : asDouble(*json) != 0;
      setBool(owner, accessor, flag);
      return;
    }
    default: setObject(owner, accessor, value);
  }
}

}  // namespace JRCRAccessors
