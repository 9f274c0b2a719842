// The exact number of bytes each writer of the coded output stream produces, so that a message's
// size and every length prefix are known before anything is written.
#pragma once

#include <cstdint>
#include <string_view>

// Only references of these types are taken, so declarations are enough here.
class PBData;
class PBSerializable;
class PBUnknownFieldSet;

// 1 to 5 bytes depending on the magnitude of value.
std::uint64_t PBComputeRawVarint32Size(std::uint32_t value);
// Same result as PBComputeRawVarint32Size.
std::uint64_t PBComputeRawVarint32SizeForInteger(std::uint32_t value);
// 1 to 10 bytes, seven bits per byte.
std::uint64_t PBComputeRawVarint64Size(std::uint64_t value);
// 10 when bit 31 is set, else the 32-bit varint size of the low 32 bits.
std::uint64_t PBComputeSizeTSizeAsInt32NoTag(std::uint64_t value);
// Size of the field's tag alone; the wire type does not change it.
std::uint64_t PBComputeTagSize(std::int32_t fieldNumber);
// The tag size, doubled for a group (start and end tag).
std::uint64_t PBComputeWireFormatTagSize(std::int32_t fieldNumber, std::int32_t fieldType);

// The NoTag forms size only the value, with a length prefix for strings, data and messages but
// none for groups.
std::uint64_t PBComputeDoubleSizeNoTag(double value);
std::uint64_t PBComputeFloatSizeNoTag(float value);
// Sized as a 64-bit varint, up to 10 bytes.
std::uint64_t PBComputeUInt64SizeNoTag(std::uint64_t value);
std::uint64_t PBComputeInt64SizeNoTag(std::int64_t value);
// A negative value counts 10 bytes.
std::uint64_t PBComputeInt32SizeNoTag(std::int32_t value);
std::uint64_t PBComputeFixed64SizeNoTag(std::uint64_t value);
std::uint64_t PBComputeFixed32SizeNoTag(std::uint32_t value);
std::uint64_t PBComputeBoolSizeNoTag(bool value);
std::uint64_t PBComputeStringSizeNoTag(std::string_view value);
// Only the body, whose closing tag is left to the tagged form.
std::uint64_t PBComputeGroupSizeNoTag(const PBSerializable& value);
std::uint64_t PBComputeUnknownGroupSizeNoTag(const PBUnknownFieldSet& value);
std::uint64_t PBComputeMessageSizeNoTag(const PBSerializable& value);
// The byte count plus the length prefix.
std::uint64_t PBComputeDataSizeNoTag(const PBData& value);
std::uint64_t PBComputeUInt32SizeNoTag(std::uint32_t value);
std::uint64_t PBComputeEnumSizeNoTag(std::int32_t value);
std::uint64_t PBComputeSFixed32SizeNoTag(std::int32_t value);
std::uint64_t PBComputeSFixed64SizeNoTag(std::int64_t value);
// Zig-zag encoded first, so small negatives stay short.
std::uint64_t PBComputeSInt32SizeNoTag(std::int32_t value);
std::uint64_t PBComputeSInt64SizeNoTag(std::int64_t value);

// Each tagged form is the tag size plus its NoTag form.
std::uint64_t PBComputeDoubleSize(std::int32_t fieldNumber, double value);
std::uint64_t PBComputeFloatSize(std::int32_t fieldNumber, float value);
std::uint64_t PBComputeUInt64Size(std::int32_t fieldNumber, std::uint64_t value);
std::uint64_t PBComputeInt64Size(std::int32_t fieldNumber, std::int64_t value);
std::uint64_t PBComputeInt32Size(std::int32_t fieldNumber, std::int32_t value);
std::uint64_t PBComputeFixed64Size(std::int32_t fieldNumber, std::uint64_t value);
std::uint64_t PBComputeFixed32Size(std::int32_t fieldNumber, std::uint32_t value);
std::uint64_t PBComputeBoolSize(std::int32_t fieldNumber, bool value);
std::uint64_t PBComputeStringSize(std::int32_t fieldNumber, std::string_view value);
// Adds the tag twice, for the start and end of the group.
std::uint64_t PBComputeGroupSize(std::int32_t fieldNumber, const PBSerializable& value);
std::uint64_t PBComputeUnknownGroupSize(std::int32_t fieldNumber, const PBUnknownFieldSet& value);
// Tag, length prefix and body.
std::uint64_t PBComputeMessageSize(std::int32_t fieldNumber, const PBSerializable& value);
std::uint64_t PBComputeDataSize(std::int32_t fieldNumber, const PBData& value);
std::uint64_t PBComputeUInt32Size(std::int32_t fieldNumber, std::uint32_t value);
std::uint64_t PBComputeEnumSize(std::int32_t fieldNumber, std::int32_t value);
std::uint64_t PBComputeSFixed32Size(std::int32_t fieldNumber, std::int32_t value);
std::uint64_t PBComputeSFixed64Size(std::int32_t fieldNumber, std::int64_t value);
std::uint64_t PBComputeSInt32Size(std::int32_t fieldNumber, std::int32_t value);
std::uint64_t PBComputeSInt64Size(std::int32_t fieldNumber, std::int64_t value);

// One message-set item: its four one-byte tags, the type id, the length and the message.
std::uint64_t PBComputeMessageSetExtensionSize(std::int32_t fieldNumber, const PBSerializable& value);
// The same item with an already serialized message as payload.
std::uint64_t PBComputeRawMessageSetExtensionSize(std::int32_t fieldNumber, const PBData& value);
