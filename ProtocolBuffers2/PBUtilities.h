// The value setters and has-clearers, the only functions that write a field's value into a
// message's storage (they keep the has-bits and the attachment of autocreated children); the
// shared empty byte string and string; and the quoting of byte strings and strings for the text
// format.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ProtocolBuffers2/PBData.h"
#include "ProtocolBuffers2/PBString.h"

class PBFieldDescriptor;
class PBGeneratedMessage;

// The one shared empty byte string, made on first use.
const std::shared_ptr<PBData>& PBEmptyNSData();
// The one shared empty string, made on first use.
const std::shared_ptr<PBString>& PBEmptyString();

// ---- value setters: store the value, set the has-bit, attach the message to its autocreator ----

void PBSetBoolIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field, bool value);
void PBSetInt32IvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field, std::int32_t value);
void PBSetUInt32IvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field, std::uint32_t value);
void PBSetInt64IvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field, std::int64_t value);
void PBSetUInt64IvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field, std::uint64_t value);
void PBSetFloatIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field, float value);
void PBSetDoubleIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field, double value);

inline void PBSetSInt32IvarWithField(PBGeneratedMessage& m, const PBFieldDescriptor& f, std::int32_t v) {
  PBSetInt32IvarWithField(m, f, v);
}
inline void PBSetSFixed32IvarWithField(PBGeneratedMessage& m, const PBFieldDescriptor& f, std::int32_t v) {
  PBSetInt32IvarWithField(m, f, v);
}
// An enum value is stored without being checked against its enumeration.
inline void PBSetEnumIvarWithField(PBGeneratedMessage& m, const PBFieldDescriptor& f, std::int32_t v) {
  PBSetInt32IvarWithField(m, f, v);
}
inline void PBSetFixed32IvarWithField(PBGeneratedMessage& m, const PBFieldDescriptor& f, std::uint32_t v) {
  PBSetUInt32IvarWithField(m, f, v);
}
inline void PBSetSInt64IvarWithField(PBGeneratedMessage& m, const PBFieldDescriptor& f, std::int64_t v) {
  PBSetInt64IvarWithField(m, f, v);
}
inline void PBSetSFixed64IvarWithField(PBGeneratedMessage& m, const PBFieldDescriptor& f, std::int64_t v) {
  PBSetInt64IvarWithField(m, f, v);
}
inline void PBSetFixed64IvarWithField(PBGeneratedMessage& m, const PBFieldDescriptor& f, std::uint64_t v) {
  PBSetUInt64IvarWithField(m, f, v);
}

// Object values (which may be none): stored by the object-setter rule, has-bit set when present.
void PBSetStringIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field,
                              std::shared_ptr<PBString> value);
void PBSetDataIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field, std::shared_ptr<PBData> value);
void PBSetMessageIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field,
                               std::shared_ptr<PBGeneratedMessage> value);
void PBSetGroupIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field,
                             std::shared_ptr<PBGeneratedMessage> value);

// ---- has-clearers: the slot takes the field's default and the has-bit is cleared ----

void PBSetHasBoolIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field);
void PBSetHasInt32IvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field);
void PBSetHasUInt32IvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field);
void PBSetHasInt64IvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field);
void PBSetHasUInt64IvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field);
void PBSetHasFloatIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field);
void PBSetHasDoubleIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field);
inline void PBSetHasSInt32IvarWithField(PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  PBSetHasInt32IvarWithField(m, f);
}
inline void PBSetHasSFixed32IvarWithField(PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  PBSetHasInt32IvarWithField(m, f);
}
inline void PBSetHasEnumIvarWithField(PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  PBSetHasInt32IvarWithField(m, f);
}
inline void PBSetHasFixed32IvarWithField(PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  PBSetHasUInt32IvarWithField(m, f);
}
inline void PBSetHasSInt64IvarWithField(PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  PBSetHasInt64IvarWithField(m, f);
}
inline void PBSetHasSFixed64IvarWithField(PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  PBSetHasInt64IvarWithField(m, f);
}
inline void PBSetHasFixed64IvarWithField(PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  PBSetHasUInt64IvarWithField(m, f);
}
// The object types share the object has-clearer.
void PBSetHasStringIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field);
void PBSetHasDataIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field);
void PBSetHasMessageIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field);
void PBSetHasGroupIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field);

// ---- object storage ----

// The object-setter rule: the has-bit follows whether `object` is present; the old object leaves
// the slot (an array stops telling this message, a child autocreated by it is detached); the
// message becomes visible to its autocreator.
void PBSetRetainedObjectIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field,
                                      std::shared_ptr<PBObject> object);
// Puts an autocreated child or array into its empty slot; the has-bit is not touched.
void PBSetAutocreatedRetainedObjectIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field,
                                                 std::shared_ptr<PBObject> object);

// ---- quoting for the text format ----

// Appends the bytes between double quotes: \t \n \r \" \' \\ escaped, other printable ASCII as
// itself, every other byte as a backslash and three octal digits.
void AppendBufferAsString(const PBData& buffer, std::string& output);
// Appends the UTF-8 string between double quotes with the same six escapes; everything else,
// other controls and non-ASCII characters included, as itself.
void AppendStringEscaped(std::string_view string, std::string& output);
