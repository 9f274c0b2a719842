// The installed getters and setters: one kind per row of the accessor table, shared by every
// property of that row. They read and write the owner's JSON under the accessor's key and keep the
// values they build in the owner's child cache. They take no lock (see JRCRRuntimeCommon.h).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/base/date.h"

#include "rest_client/objects/JRCRAPIValue.h"
#include "rest_client/objects/JRCRRuntimeCommon.h"

namespace JRCRAccessors {

// Rows 1 to 5. A numeric string reads as its number; an absent key, and a stored value that is
// not a number, a boolean or a string, read as 0 (NO).
std::int64_t getInt64(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor);
std::uint64_t getUInt64(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor);
float getFloat(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor);
double getDouble(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor);
bool getBool(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor);
void setInt64(JRCRRuntimeCommon& owner, const JRCRAccessor& accessor, std::int64_t value);
void setUInt64(JRCRRuntimeCommon& owner, const JRCRAccessor& accessor, std::uint64_t value);
void setFloat(JRCRRuntimeCommon& owner, const JRCRAccessor& accessor, float value);
void setDouble(JRCRRuntimeCommon& owner, const JRCRAccessor& accessor, double value);
void setBool(JRCRRuntimeCommon& owner, const JRCRAccessor& accessor, bool value);

// Rows 6 to 11: the value the row's getter answers, and the row's setter (nothing removes the key).
JRCRAPIValue getObject(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor);
void setObject(JRCRRuntimeCommon& owner, const JRCRAccessor& accessor, const JRCRAPIValue& value);

// Row 8 (date-time) read as its instant: the cached value's date when one is cached (a value set
// or read before), else the stored text's, without building or caching a value. Nothing for an
// absent key, the JSON null, a value of another kind and a text that is not RFC 3339.
std::optional<platform::Date> getDate(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor);

// Any row, with the numbers and booleans of rows 1 to 5 as JSON values (key-value access).
JRCRAPIValue getBoxed(const JRCRRuntimeCommon& owner, const JRCRAccessor& accessor);
void setBoxed(JRCRRuntimeCommon& owner, const JRCRAccessor& accessor, const JRCRAPIValue& value);

}  // namespace JRCRAccessors
