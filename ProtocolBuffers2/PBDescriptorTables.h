// The constant tables generated code emits beside each message class and enumeration: one row per
// field, the names of the enumerations a message declares, its extension ranges and the values of
// each enumeration. Descriptors read them in place and never copy them.
#pragma once

#include <cstdint>

#include "ProtocolBuffers2/PBType.h"

// Answers true exactly for the numbers an enumeration declares (`<Enumeration>IsValidValue`).
using PBEnumValidationFunc = bool (*)(std::int32_t value);

enum PBFieldFlags : std::uint32_t {
  PBFieldFlagRequired = 0x2,
  PBFieldFlagRepeated = 0x4,
  PBFieldFlagPackable = 0x8,  // a repeated scalar written as one packed run (wire type 2)
  PBFieldFlagOptional = 0x10,
  PBFieldFlagHasDefault = 0x100000,
  PBFieldFlagCustomTextName = 0x200000,  // text-format name from the message's compact table
  PBFieldFlagEnumByName = 0x400000,      // the enum column names the enumeration
};

struct PBMessageFieldDescription {
  const char* name;  // the getter, lower camel case; repeated fields end in "Array"
  std::uint32_t number;
  std::uint32_t hasIndex;  // bit (hasIndex % 32) of has-bit word (hasIndex / 32)
  std::uint32_t flags;     // PBFieldFlags
  std::int32_t type;       // PBType
  std::uint64_t offset;    // of the value slot in the message's storage
  // Serialised field options: a big-endian 32-bit length, then the bytes; null or length 0: none.
  const std::uint8_t* fieldOptions;
  // Bool, numbers, enum: the member of the type; bytes: valueDataTable; string: valueStringTable;
  // messages, groups and repeated fields: zero, not read.
  PBValue defaultValue;
  union {
    const char* className;              // message and group fields
    const char* enumName;               // enum fields with PBFieldFlagEnumByName
    PBEnumValidationFunc enumVerifier;  // enum fields without it
  } classOrEnum;
};

struct PBMessageEnumDescription {
  const char* enumName;
};

struct PBMessageExtensionRangeDescription {
  std::uint32_t start;  // first extension number
  std::uint32_t end;    // one past the last
};

struct PBMessageEnumValueDescription {
  const char* name;  // the short name, upper camel case, e.g. "TypeDouble"; may be null
  std::int32_t number;
};
