/*
 * Computes the exact encoded length of each wire-format value. Varint sizes come from thresholds
 * of seven bits per byte, fixed-width types return constant widths, and the tagged forms add the
 * tag size, counted twice for groups. Length-delimited values add a prefix sized as a 32-bit
 * varint of the body length. Message and message-set sizes come from the value's own
 * serializedSize(), so a nested message is sized before its parent.
 */
#include "ProtocolBuffers2/PBWireSizes.h"

#include "ProtocolBuffers2/PBData.h"
#include "ProtocolBuffers2/PBSerializable.h"
#include "ProtocolBuffers2/PBType.h"
#include "ProtocolBuffers2/PBUnknownFieldSet.h"
#include "ProtocolBuffers2/PBWireFormat.h"

namespace {

// Lengths and sizes are sized on their low 32 bits.
std::uint64_t lengthPrefixSize(std::uint64_t length) {
  // A 300-byte body takes a 2-byte prefix.
  return PBComputeRawVarint32Size(static_cast<std::uint32_t>(length));
}

}  // namespace

std::uint64_t PBComputeRawVarint32Size(std::uint32_t value) {
  // Each varint byte carries seven bits: 127 takes 1 byte, 128 takes 2, 16384 takes 3, and
  // anything from 2^28 up takes 5.
  if (value < (1u << 7)) return 1;
  if (value < (1u << 14)) return 2;
  if (value < (1u << 21)) return 3;
  if (value < (1u << 28)) return 4;
  return 5;
}

std::uint64_t PBComputeRawVarint32SizeForInteger(std::uint32_t value) { return PBComputeRawVarint32Size(value); }

std::uint64_t PBComputeRawVarint64Size(std::uint64_t value) {
  std::uint64_t size = 1;
  // One byte per started group of seven bits, up to 10 for values at or above 2^63; 300 shifts
  // once to 2 and gives 2.
  while (value >= 0x80) {
    value >>= 7;
    ++size;
  }
  return size;
}

std::uint64_t PBComputeSizeTSizeAsInt32NoTag(std::uint64_t value) {
  // Bit 31 marks a negative 32-bit value, which is sized like a negative int32 at 10 bytes.
  if (value & 0x80000000u) return 10;
  return PBComputeRawVarint32Size(static_cast<std::uint32_t>(value));
}

std::uint64_t PBComputeTagSize(std::int32_t fieldNumber) {
  // Wire type 0 stands in for any: it fills only the low three bits and never changes the length.
  // Field 15 gives tag 120, 1 byte; field 16 gives 128, 2 bytes.
  return PBComputeRawVarint32Size(PBWireFormatMakeTag(static_cast<std::uint32_t>(fieldNumber), 0));
}

std::uint64_t PBComputeWireFormatTagSize(std::int32_t fieldNumber, std::int32_t fieldType) {
  const std::uint64_t size = PBComputeTagSize(fieldNumber);
  return fieldType == PBTypeGroup ? size * 2 : size;
}

std::uint64_t PBComputeDoubleSizeNoTag(double) { return 8; }
std::uint64_t PBComputeFloatSizeNoTag(float) { return 4; }
std::uint64_t PBComputeUInt64SizeNoTag(std::uint64_t value) { return PBComputeRawVarint64Size(value); }
std::uint64_t PBComputeInt64SizeNoTag(std::int64_t value) {
  return PBComputeRawVarint64Size(static_cast<std::uint64_t>(value));
}
std::uint64_t PBComputeInt32SizeNoTag(std::int32_t value) {
  // A negative int32 is written sign-extended to 64 bits, so -1 takes all 10 bytes.
  return value < 0 ? 10 : PBComputeRawVarint32Size(static_cast<std::uint32_t>(value));
}
std::uint64_t PBComputeFixed64SizeNoTag(std::uint64_t) { return 8; }
std::uint64_t PBComputeFixed32SizeNoTag(std::uint32_t) { return 4; }
std::uint64_t PBComputeBoolSizeNoTag(bool) { return 1; }
std::uint64_t PBComputeStringSizeNoTag(std::string_view value) { return value.size() + lengthPrefixSize(value.size()); }
// A group has no length prefix; its closing tag is counted by the tagged group size instead.
std::uint64_t PBComputeGroupSizeNoTag(const PBSerializable& value) { return value.serializedSize(); }
std::uint64_t PBComputeUnknownGroupSizeNoTag(const PBUnknownFieldSet& value) { return value.serializedSize(); }
std::uint64_t PBComputeMessageSizeNoTag(const PBSerializable& value) {
  const std::uint64_t size = value.serializedSize();
  // A 200-byte body takes a 2-byte prefix, 202 in all.
  return size + lengthPrefixSize(size);
}
std::uint64_t PBComputeDataSizeNoTag(const PBData& value) { return value.length() + lengthPrefixSize(value.length()); }
std::uint64_t PBComputeUInt32SizeNoTag(std::uint32_t value) { return PBComputeRawVarint32Size(value); }
std::uint64_t PBComputeEnumSizeNoTag(std::int32_t value) {
  return PBComputeRawVarint32Size(static_cast<std::uint32_t>(value));
}
std::uint64_t PBComputeSFixed32SizeNoTag(std::int32_t) { return 4; }
std::uint64_t PBComputeSFixed64SizeNoTag(std::int64_t) { return 8; }
// Zig-zag keeps small negatives short: -1 becomes 1 and takes 1 byte, against 10 for the same
// value as int32.
std::uint64_t PBComputeSInt32SizeNoTag(std::int32_t value) { return PBComputeRawVarint32Size(PBEncodeZigZag32(value)); }
std::uint64_t PBComputeSInt64SizeNoTag(std::int64_t value) { return PBComputeRawVarint64Size(PBEncodeZigZag64(value)); }

std::uint64_t PBComputeDoubleSize(std::int32_t n, double v) { return PBComputeTagSize(n) + PBComputeDoubleSizeNoTag(v); }
std::uint64_t PBComputeFloatSize(std::int32_t n, float v) { return PBComputeTagSize(n) + PBComputeFloatSizeNoTag(v); }
std::uint64_t PBComputeUInt64Size(std::int32_t n, std::uint64_t v) {
  return PBComputeTagSize(n) + PBComputeUInt64SizeNoTag(v);
}
std::uint64_t PBComputeInt64Size(std::int32_t n, std::int64_t v) {
  return PBComputeTagSize(n) + PBComputeInt64SizeNoTag(v);
}
std::uint64_t PBComputeInt32Size(std::int32_t n, std::int32_t v) {
  return PBComputeTagSize(n) + PBComputeInt32SizeNoTag(v);
}
std::uint64_t PBComputeFixed64Size(std::int32_t n, std::uint64_t v) {
  return PBComputeTagSize(n) + PBComputeFixed64SizeNoTag(v);
}
std::uint64_t PBComputeFixed32Size(std::int32_t n, std::uint32_t v) {
  return PBComputeTagSize(n) + PBComputeFixed32SizeNoTag(v);
}
std::uint64_t PBComputeBoolSize(std::int32_t n, bool v) { return PBComputeTagSize(n) + PBComputeBoolSizeNoTag(v); }
std::uint64_t PBComputeStringSize(std::int32_t n, std::string_view v) {
  return PBComputeTagSize(n) + PBComputeStringSizeNoTag(v);
}
std::uint64_t PBComputeGroupSize(std::int32_t n, const PBSerializable& v) {
  // Start and end tag carry the same field number, hence the same size twice.
  return PBComputeTagSize(n) * 2 + PBComputeGroupSizeNoTag(v);
}
std::uint64_t PBComputeUnknownGroupSize(std::int32_t n, const PBUnknownFieldSet& v) {
  return PBComputeTagSize(n) * 2 + PBComputeUnknownGroupSizeNoTag(v);
}
std::uint64_t PBComputeMessageSize(std::int32_t n, const PBSerializable& v) {
  return PBComputeTagSize(n) + PBComputeMessageSizeNoTag(v);
}
std::uint64_t PBComputeDataSize(std::int32_t n, const PBData& v) { return PBComputeTagSize(n) + PBComputeDataSizeNoTag(v); }
std::uint64_t PBComputeUInt32Size(std::int32_t n, std::uint32_t v) {
  return PBComputeTagSize(n) + PBComputeUInt32SizeNoTag(v);
}
std::uint64_t PBComputeEnumSize(std::int32_t n, std::int32_t v) { return PBComputeTagSize(n) + PBComputeEnumSizeNoTag(v); }
std::uint64_t PBComputeSFixed32Size(std::int32_t n, std::int32_t v) {
  return PBComputeTagSize(n) + PBComputeSFixed32SizeNoTag(v);
}
std::uint64_t PBComputeSFixed64Size(std::int32_t n, std::int64_t v) {
  return PBComputeTagSize(n) + PBComputeSFixed64SizeNoTag(v);
}
std::uint64_t PBComputeSInt32Size(std::int32_t n, std::int32_t v) {
  return PBComputeTagSize(n) + PBComputeSInt32SizeNoTag(v);
}
std::uint64_t PBComputeSInt64Size(std::int32_t n, std::int64_t v) {
  return PBComputeTagSize(n) + PBComputeSInt64SizeNoTag(v);
}

std::uint64_t PBComputeMessageSetExtensionSize(std::int32_t fieldNumber, const PBSerializable& value) {
  const std::uint64_t size = value.serializedSize();
  // Type id 1000 takes 2 bytes, so a 10-byte message gives 4 + 2 + 1 + 10 = 17.
  return 4 + PBComputeRawVarint32Size(static_cast<std::uint32_t>(fieldNumber)) + lengthPrefixSize(size) + size;
}

std::uint64_t PBComputeRawMessageSetExtensionSize(std::int32_t fieldNumber, const PBData& value) {
  // The same item with an already serialized body, sized from its length.
  return 4 + PBComputeRawVarint32Size(static_cast<std::uint32_t>(fieldNumber)) + lengthPrefixSize(value.length()) +
         value.length();
}
