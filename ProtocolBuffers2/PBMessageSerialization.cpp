// Writing a generated message in the wire format: set fields in row order with the extension
// ranges interleaved, then the unknown fields. serializedSize() walks the same fields and caches
// the size of every message on the way, so that writing gives each sub-message its length prefix
// without sizing it again.
#include "ProtocolBuffers2/PBGeneratedMessage.h"

#include "ProtocolBuffers2/PBSupport.h"
#include "ProtocolBuffers2/PBWireSizes.h"
#include "platform/base/assert.h"

namespace {

const PBGeneratedMessage& messageAt(const PBArray& array, std::uint64_t index) {
  return static_cast<const PBGeneratedMessage&>(*array.objectAtIndex(index));
}

// Checks that every element of a message array is a message, once per sizing.
void checkMessages(const PBArray& array, const PBFieldDescriptor& field) {
  for (std::uint64_t i = 0; i < array.count(); ++i) {
    PLATFORM_ASSERT(dynamic_cast<const PBGeneratedMessage*>(array.objectAtIndex(i).get()) != nullptr,
                    "An element of " + field.name() + " is not a message");
  }
}

// The payload of a repeated scalar field: the elements' sizes without tags.
template <class T>
std::uint64_t payloadOf(const PBArray& array, std::uint64_t (*sizeNoTag)(T)) {
  const auto* elements = static_cast<const T*>(array.data());
  std::uint64_t size = 0;
  for (std::uint64_t i = 0; i < array.count(); ++i) size += sizeNoTag(elements[i]);
  return size;
}

std::uint64_t lengthSize(std::uint64_t length) { return PBComputeRawVarint32Size(static_cast<std::uint32_t>(length)); }

}  // namespace

std::uint64_t PBGeneratedMessage::fieldSize(const PBFieldDescriptor& field) const {
  const auto number = static_cast<std::int32_t>(field.number());
  const std::uint64_t tagSize = PBComputeTagSize(number);
  const std::int32_t type = field.type();
  if (!field.isRepeated()) {
    if (!PBGetHasIvar(*this, field.hasIndex())) return 0;
    switch (type) {
      case PBTypeBool: return tagSize + 1;
      case PBTypeFixed32: case PBTypeSFixed32: case PBTypeFloat: return tagSize + 4;
      case PBTypeFixed64: case PBTypeSFixed64: case PBTypeDouble: return tagSize + 8;
      case PBTypeInt32: return PBComputeInt32Size(number, PBGetInt32IvarWithField(*this, field));
      case PBTypeInt64: return PBComputeInt64Size(number, PBGetInt64IvarWithField(*this, field));
      case PBTypeSInt32: return PBComputeSInt32Size(number, PBGetInt32IvarWithField(*this, field));
      case PBTypeSInt64: return PBComputeSInt64Size(number, PBGetInt64IvarWithField(*this, field));
      case PBTypeUInt32: return PBComputeUInt32Size(number, PBGetUInt32IvarWithField(*this, field));
      case PBTypeUInt64: return PBComputeUInt64Size(number, PBGetUInt64IvarWithField(*this, field));
      case PBTypeEnum: return PBComputeEnumSize(number, PBGetInt32IvarWithField(*this, field));
      case PBTypeData: return PBComputeDataSize(number, static_cast<const PBData&>(*PBObjectSlot(*this, field)));
      case PBTypeString:
        return PBComputeStringSize(number, static_cast<const PBString&>(*PBObjectSlot(*this, field)).value());
      case PBTypeMessage: {
        const std::uint64_t size = static_cast<const PBGeneratedMessage&>(*PBObjectSlot(*this, field)).serializedSize();
        return tagSize + lengthSize(size) + size;
      }
      case PBTypeGroup:
        return 2 * tagSize + static_cast<const PBGeneratedMessage&>(*PBObjectSlot(*this, field)).serializedSize();
      default: PLATFORM_ASSERT(false, "Unknown field type");
    }
    return 0;
  }
  const auto* array = static_cast<const PBArray*>(PBObjectSlot(*this, field).get());
  const std::uint64_t count = PBArrayCount(array);
  if (count == 0) return 0;
  std::uint64_t payload = 0;
  switch (type) {
    case PBTypeBool: payload = count; break;
    case PBTypeFixed32: case PBTypeSFixed32: case PBTypeFloat: payload = 4 * count; break;
    case PBTypeFixed64: case PBTypeSFixed64: case PBTypeDouble: payload = 8 * count; break;
    case PBTypeInt32: payload = payloadOf<std::int32_t>(*array, PBComputeInt32SizeNoTag); break;
    case PBTypeInt64: payload = payloadOf<std::int64_t>(*array, PBComputeInt64SizeNoTag); break;
    case PBTypeSInt32: payload = payloadOf<std::int32_t>(*array, PBComputeSInt32SizeNoTag); break;
    case PBTypeSInt64: payload = payloadOf<std::int64_t>(*array, PBComputeSInt64SizeNoTag); break;
    case PBTypeUInt32: payload = payloadOf<std::uint32_t>(*array, PBComputeUInt32SizeNoTag); break;
    case PBTypeUInt64: payload = payloadOf<std::uint64_t>(*array, PBComputeUInt64SizeNoTag); break;
    case PBTypeEnum: payload = payloadOf<std::int32_t>(*array, PBComputeEnumSizeNoTag); break;
    case PBTypeData:
      for (std::uint64_t i = 0; i < count; ++i)
        payload += PBComputeDataSizeNoTag(static_cast<const PBData&>(*array->objectAtIndex(i)));
      break;
    case PBTypeString:
      for (std::uint64_t i = 0; i < count; ++i)
        payload += PBComputeStringSizeNoTag(static_cast<const PBString&>(*array->objectAtIndex(i)).value());
      break;
    case PBTypeMessage:
      checkMessages(*array, field);
      for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t size = messageAt(*array, i).serializedSize();
        payload += lengthSize(size) + size;
      }
      break;
    case PBTypeGroup:
      checkMessages(*array, field);
      for (std::uint64_t i = 0; i < count; ++i) payload += messageAt(*array, i).serializedSize();
      return payload + 2 * tagSize * count;
    default: PLATFORM_ASSERT(false, "Unknown field type");
  }
  if (field.isPackable()) return tagSize + PBComputeSizeTSizeAsInt32NoTag(payload) + payload;
  return payload + tagSize * count;
}

std::uint64_t PBGeneratedMessage::serializedSize() const {
  std::uint64_t size = 0;
  for (const PBFieldDescriptor* field : descriptor_->fieldList()) size += fieldSize(*field);
  if (unknownFields_ != nullptr) {
    size += descriptor_->isWireFormat() ? unknownFields_->serializedSizeAsMessageSet() : unknownFields_->serializedSize();
  }
  size += extensionsSerializedSize();
  cachedSize_.store(size, std::memory_order_relaxed);
  return size;
}

std::uint64_t PBGeneratedMessage::extensionsSerializedSize() const { return 0; }

void PBGeneratedMessage::writeExtensionsToCodedOutputStream(PBCodedOutputStream&, const PBExtensionRange&) const {}

void PBGeneratedMessage::writeToCodedOutputStream(PBCodedOutputStream& output) const {
  serializedSize();
  writeWithCachedSizes(output);
}

void PBGeneratedMessage::writeDelimitedToCodedOutputStream(PBCodedOutputStream& output) const {
  output.writeRawVarintSizeTAs32(serializedSize());
  writeWithCachedSizes(output);
}

void PBGeneratedMessage::writeToOutputStream(std::shared_ptr<PBOutputStream> output) const {
  PBCodedOutputStream stream(std::move(output));
  writeToCodedOutputStream(stream);
  stream.flush();  // here, where a failed write can still raise
}

void PBGeneratedMessage::writeDelimitedToOutputStream(std::shared_ptr<PBOutputStream> output) const {
  PBCodedOutputStream stream(std::move(output));
  writeDelimitedToCodedOutputStream(stream);
  stream.flush();
}

std::shared_ptr<PBData> PBGeneratedMessage::data() const {
  auto bytes = std::make_shared<platform::Bytes>(serializedSize());
  {
    PBCodedOutputStream output(bytes);
    writeWithCachedSizes(output);
  }
  return std::make_shared<PBData>(std::move(*bytes));
}

std::shared_ptr<PBData> PBGeneratedMessage::delimitedData() const {
  const std::uint64_t size = serializedSize();
  auto bytes = std::make_shared<platform::Bytes>(size + lengthSize(size));
  {
    PBCodedOutputStream output(bytes);
    output.writeRawVarintSizeTAs32(size);
    writeWithCachedSizes(output);
  }
  return std::make_shared<PBData>(std::move(*bytes));
}

void PBGeneratedMessage::writeField(const PBFieldDescriptor& field, PBCodedOutputStream& output) const {
  fieldSize(field);  // caches the sizes of the field's sub-messages
  writeFieldWithCachedSizes(field, output);
}

void PBGeneratedMessage::writeWithCachedSizes(PBCodedOutputStream& output) const {
  const auto& fields = descriptor_->fieldList();
  const auto& ranges = descriptor_->rangeList();
  std::size_t f = 0, r = 0;
  while (f < fields.size() && r < ranges.size()) {
    if (fields[f]->number() < ranges[r]->start()) {
      writeFieldWithCachedSizes(*fields[f++], output);
    } else {
      writeExtensionsToCodedOutputStream(output, *ranges[r++]);
    }
  }
  while (f < fields.size()) writeFieldWithCachedSizes(*fields[f++], output);
  while (r < ranges.size()) writeExtensionsToCodedOutputStream(output, *ranges[r++]);
  if (unknownFields_ != nullptr) {
    if (descriptor_->isWireFormat()) {
      unknownFields_->writeAsMessageSetTo(output);
    } else {
      unknownFields_->writeToCodedOutputStream(output);
    }
  }
}

void PBGeneratedMessage::writeSubmessage(const PBFieldDescriptor& field, const PBGeneratedMessage& child,
                                         PBCodedOutputStream& output) const {
  const auto number = field.number();
  if (field.type() == PBTypeGroup) {
    output.writeTag(number, 3);
    child.writeWithCachedSizes(output);
    output.writeTag(number, 4);
  } else {
    output.writeTag(number, 2);
    output.writeRawVarintSizeTAs32(child.cachedSize_.load(std::memory_order_relaxed));
    child.writeWithCachedSizes(output);
  }
}

void PBGeneratedMessage::writeFieldWithCachedSizes(const PBFieldDescriptor& field, PBCodedOutputStream& output) const {
  const auto number = static_cast<std::int32_t>(field.number());
  const std::int32_t type = field.type();
  if (!field.isRepeated()) {
    if (!PBGetHasIvar(*this, field.hasIndex())) return;
    switch (type) {
      case PBTypeBool: output.writeBool(number, PBGetBoolIvarWithField(*this, field)); break;
      case PBTypeFixed32: output.writeFixed32(number, PBGetUInt32IvarWithField(*this, field)); break;
      case PBTypeSFixed32: output.writeSFixed32(number, PBGetInt32IvarWithField(*this, field)); break;
      case PBTypeFloat: output.writeFloat(number, PBGetFloatIvarWithField(*this, field)); break;
      case PBTypeFixed64: output.writeFixed64(number, PBGetUInt64IvarWithField(*this, field)); break;
      case PBTypeSFixed64: output.writeSFixed64(number, PBGetInt64IvarWithField(*this, field)); break;
      case PBTypeDouble: output.writeDouble(number, PBGetDoubleIvarWithField(*this, field)); break;
      case PBTypeInt32: output.writeInt32(number, PBGetInt32IvarWithField(*this, field)); break;
      case PBTypeInt64: output.writeInt64(number, PBGetInt64IvarWithField(*this, field)); break;
      case PBTypeSInt32: output.writeSInt32(number, PBGetInt32IvarWithField(*this, field)); break;
      case PBTypeSInt64: output.writeSInt64(number, PBGetInt64IvarWithField(*this, field)); break;
      case PBTypeUInt32: output.writeUInt32(number, PBGetUInt32IvarWithField(*this, field)); break;
      case PBTypeUInt64: output.writeUInt64(number, PBGetUInt64IvarWithField(*this, field)); break;
      case PBTypeEnum: output.writeEnum(number, PBGetInt32IvarWithField(*this, field)); break;
      case PBTypeData: output.writeData(number, static_cast<const PBData&>(*PBObjectSlot(*this, field))); break;
      case PBTypeString:
        output.writeString(number, static_cast<const PBString&>(*PBObjectSlot(*this, field)).value());
        break;
      case PBTypeMessage:
      case PBTypeGroup:
        writeSubmessage(field, static_cast<const PBGeneratedMessage&>(*PBObjectSlot(*this, field)), output);
        break;
      default: PLATFORM_ASSERT(false, "Unknown field type");
    }
    return;
  }
  const auto* array = static_cast<const PBArray*>(PBObjectSlot(*this, field).get());
  if (PBArrayCount(array) == 0) return;
  const std::uint32_t packedTag = field.isPackable() ? PBWireFormatMakeTag(field.number(), 2) : 0;
  switch (type) {
    case PBTypeBool: output.writeBools(number, *array, packedTag); break;
    case PBTypeFixed32: output.writeFixed32s(number, *array, packedTag); break;
    case PBTypeSFixed32: output.writeSFixed32s(number, *array, packedTag); break;
    case PBTypeFloat: output.writeFloats(number, *array, packedTag); break;
    case PBTypeFixed64: output.writeFixed64s(number, *array, packedTag); break;
    case PBTypeSFixed64: output.writeSFixed64s(number, *array, packedTag); break;
    case PBTypeDouble: output.writeDoubles(number, *array, packedTag); break;
    case PBTypeInt32: output.writeInt32s(number, *array, packedTag); break;
    case PBTypeInt64: output.writeInt64s(number, *array, packedTag); break;
    case PBTypeSInt32: output.writeSInt32s(number, *array, packedTag); break;
    case PBTypeSInt64: output.writeSInt64s(number, *array, packedTag); break;
    case PBTypeUInt32: output.writeUInt32s(number, *array, packedTag); break;
    case PBTypeUInt64: output.writeUInt64s(number, *array, packedTag); break;
    case PBTypeEnum: output.writeEnums(number, *array, packedTag); break;
    case PBTypeData: output.writeDatas(number, *array); break;
    case PBTypeString: output.writeStrings(number, *array); break;
    case PBTypeMessage:
    case PBTypeGroup:
      for (std::uint64_t i = 0; i < array->count(); ++i) writeSubmessage(field, messageAt(*array, i), output);
      break;
    default: PLATFORM_ASSERT(false, "Unknown field type");
  }
}
