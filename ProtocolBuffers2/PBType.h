// The 18 field types, the union that carries one value of any of them, and the facts that depend
// only on the type: its wire type and whether it is an object, a message or an enumeration.
#pragma once

#include <cstdint>

class PBArray;
class PBData;
class PBObject;
class PBString;
class PBGeneratedMessage;

// The number a field row stores for its type.
enum PBType : std::int32_t {
  PBTypeBool = 0,
  PBTypeFixed32 = 1,
  PBTypeSFixed32 = 2,
  PBTypeFloat = 3,
  PBTypeFixed64 = 4,
  PBTypeSFixed64 = 5,
  PBTypeDouble = 6,
  PBTypeInt32 = 7,
  PBTypeInt64 = 8,
  PBTypeSInt32 = 9,
  PBTypeSInt64 = 10,
  PBTypeUInt32 = 11,
  PBTypeUInt64 = 12,
  PBTypeData = 13,
  PBTypeString = 14,
  PBTypeMessage = 15,
  PBTypeGroup = 16,
  PBTypeEnum = 17,
};

inline constexpr std::int32_t PBTypeCount = 18;

// One value of any field type, eight bytes. The members up to valueEnum follow the order of PBType.
// Object members are plain, non-owning pointers: whoever puts an object in a PBValue keeps it alive
// (a field descriptor owns its prepared defaults). In the constant field tables the defaults of
// bytes and string fields use the two table forms at the end, which the field descriptor turns into
// objects once.
union PBValue {
  bool valueBool;
  std::uint32_t valueFixed32;
  std::int32_t valueSFixed32;
  float valueFloat;
  std::uint64_t valueFixed64;
  std::int64_t valueSFixed64;
  double valueDouble;
  std::int32_t valueInt32;
  std::int64_t valueInt64;
  std::int32_t valueSInt32;
  std::int64_t valueSInt64;
  std::uint32_t valueUInt32;
  std::uint64_t valueUInt64;
  const PBData* valueData;
  const PBString* valueString;
  PBGeneratedMessage* valueMessage;
  PBGeneratedMessage* valueGroup;
  std::int32_t valueEnum;
  PBArray* valueArray;
  PBObject* valueObject;
  // Table form of a bytes default: a big-endian unsigned 32-bit length, then that many bytes.
  const std::uint8_t* valueDataTable;
  // Table form of a string default: a NUL-terminated UTF-8 string.
  const char* valueStringTable;
};
static_assert(sizeof(PBValue) == 8, "PBValue is an eight-byte union");

// The value with all bits zero.
inline PBValue PBValueZero() {
  PBValue value;
  value.valueUInt64 = 0;
  return value;
}

// Messages and groups.
inline bool PBTypeIsMessage(std::int32_t type) { return type == PBTypeMessage || type == PBTypeGroup; }
inline bool PBTypeIsEnum(std::int32_t type) { return type == PBTypeEnum; }
// Bytes, strings, messages and groups.
inline bool PBTypeIsObject(std::int32_t type) { return type >= PBTypeData && type <= PBTypeGroup; }

// The wire type of a field of this type: 2 when it is written packed, else the type's own.
std::int32_t PBWireFormatForType(std::int32_t type, bool isPacked);
