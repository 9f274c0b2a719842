// Reading the wire format into a generated message: each tag is matched against the fields of the
// message's descriptor, starting from the last matched field, and read by a reader chosen by the
// field's type; what no field claims goes to a message-set item or to the unknown fields.
#include "ProtocolBuffers2/PBGeneratedMessage.h"

#include "ProtocolBuffers2/PBSupport.h"
#include "platform/base/assert.h"

namespace {

constexpr std::uint32_t kMessageSetItemStartTag = 11;  // field 1, start of group
constexpr std::uint32_t kMessageSetItemEndTag = 12;    // field 1, end of group
constexpr std::int32_t kMessageSetTypeIdTag = 16;      // field 2, varint
constexpr std::int32_t kMessageSetMessageTag = 26;     // field 3, length-delimited

// One value of a scalar type, appended to its array.
void addScalar(std::int32_t type, PBCodedInputStream& input, PBMutableArray& array) {
  switch (type) {
    case PBTypeBool: array.addBool(input.readBool()); break;
    case PBTypeFixed32: array.addUInt32(input.readFixed32()); break;
    case PBTypeSFixed32: array.addInt32(input.readSFixed32()); break;
    case PBTypeFloat: array.addFloat(input.readFloat()); break;
    case PBTypeFixed64: array.addUInt64(input.readFixed64()); break;
    case PBTypeSFixed64: array.addInt64(input.readSFixed64()); break;
    case PBTypeDouble: array.addDouble(input.readDouble()); break;
    case PBTypeInt32: array.addInt32(input.readInt32()); break;
    case PBTypeInt64: array.addInt64(input.readInt64()); break;
    case PBTypeSInt32: array.addInt32(input.readSInt32()); break;
    case PBTypeSInt64: array.addInt64(input.readSInt64()); break;
    case PBTypeUInt32: array.addUInt32(input.readUInt32()); break;
    case PBTypeUInt64: array.addUInt64(input.readUInt64()); break;
    default: PLATFORM_ASSERT(false, "Not a scalar type");
  }
}

// The element width of the fixed-size types, 0 for the others.
std::uint64_t fixedWidth(std::int32_t type) {
  switch (type) {
    case PBTypeBool: return 1;
    case PBTypeFixed32: case PBTypeSFixed32: case PBTypeFloat: return 4;
    case PBTypeFixed64: case PBTypeSFixed64: case PBTypeDouble: return 8;
    default: return 0;
  }
}

}  // namespace

void PBGeneratedMessage::mergeFromData(std::shared_ptr<PBData> data, const PBExtensionRegistry* extensionRegistry) {
  PBCodedInputStream input(std::move(data));
  mergeFromCodedInputStream(input, extensionRegistry);
  input.checkLastTagWas(0);
}

void PBGeneratedMessage::mergeDelimitedFromCodedInputStream(PBCodedInputStream& input,
                                                            const PBExtensionRegistry* extensionRegistry) {
  if (PBIsAtEnd(input)) return;
  mergeFromData(input.readData(), extensionRegistry);
}

void PBGeneratedMessage::mergeFromCodedInputStream(PBCodedInputStream& input,
                                                   const PBExtensionRegistry* extensionRegistry) {
  const std::vector<const PBFieldDescriptor*>& fields = descriptor_->fieldList();
  const std::size_t count = fields.size();
  std::size_t next = 0;  // kept across tags: input in row order matches at the first or second try
  while (true) {
    const auto tag = static_cast<std::uint32_t>(PBReadTag(input));
    if (tag == 0) return;
    bool matched = false;
    for (std::size_t step = 0; step < count; ++step) {
      if (next == count) next = 0;
      if (fields[next]->tag() == tag) {
        readField(*fields[next], input, extensionRegistry);
        matched = true;
        break;
      }
      ++next;
    }
    if (!matched && !parseUnknownField(input, extensionRegistry, tag)) return;
  }
}

void PBGeneratedMessage::readField(const PBFieldDescriptor& field, PBCodedInputStream& input,
                                   const PBExtensionRegistry* registry) {
  const std::int32_t type = field.type();
  if (field.isRepeated()) {
    if (field.isPackable()) {
      readPacked(field, input);
      return;
    }
    PBMutableArray& array = PBArrayIvarRef(*this, field);
    switch (type) {
      case PBTypeEnum: readEnumValue(field, input, &array); break;
      case PBTypeData: PBArrayAddRetainedObject(array, PBReadRetainedData(input)); break;
      case PBTypeString: PBArrayAddRetainedObject(array, PBReadRetainedString(input)); break;
      case PBTypeMessage: {
        auto child = field.msgClass()->newMessage();
        input.readMessage(*child, registry);
        PBArrayAddRetainedObject(array, std::move(child));
        break;
      }
      case PBTypeGroup: {
        auto child = field.msgClass()->newMessage();
        input.readGroup(static_cast<std::int32_t>(field.number()), *child, registry);
        PBArrayAddRetainedObject(array, std::move(child));
        break;
      }
      default: addScalar(type, input, array); break;
    }
    return;
  }
  switch (type) {
    case PBTypeBool: PBSetBoolIvarWithField(*this, field, input.readBool()); break;
    case PBTypeFixed32: PBSetUInt32IvarWithField(*this, field, input.readFixed32()); break;
    case PBTypeSFixed32: PBSetInt32IvarWithField(*this, field, input.readSFixed32()); break;
    case PBTypeFloat: PBSetFloatIvarWithField(*this, field, input.readFloat()); break;
    case PBTypeFixed64: PBSetUInt64IvarWithField(*this, field, input.readFixed64()); break;
    case PBTypeSFixed64: PBSetInt64IvarWithField(*this, field, input.readSFixed64()); break;
    case PBTypeDouble: PBSetDoubleIvarWithField(*this, field, input.readDouble()); break;
    case PBTypeInt32: PBSetInt32IvarWithField(*this, field, input.readInt32()); break;
    case PBTypeInt64: PBSetInt64IvarWithField(*this, field, input.readInt64()); break;
    case PBTypeSInt32: PBSetInt32IvarWithField(*this, field, input.readSInt32()); break;
    case PBTypeSInt64: PBSetInt64IvarWithField(*this, field, input.readSInt64()); break;
    case PBTypeUInt32: PBSetUInt32IvarWithField(*this, field, input.readUInt32()); break;
    case PBTypeUInt64: PBSetUInt64IvarWithField(*this, field, input.readUInt64()); break;
    case PBTypeEnum: readEnumValue(field, input, nullptr); break;
    case PBTypeData: PBSetRetainedObjectIvarWithField(*this, field, PBReadRetainedData(input)); break;
    case PBTypeString: PBSetRetainedObjectIvarWithField(*this, field, PBReadRetainedString(input)); break;
    case PBTypeMessage:
    case PBTypeGroup: {
      // A sub-message met again merges over the one read before, in a new object: the old one
      // may be shared and is never changed.
      auto child = field.msgClass()->newMessage();
      if (PBGetHasIvar(*this, field.hasIndex()))
        child->mergeFrom(static_cast<const PBGeneratedMessage&>(*PBObjectSlot(*this, field)));
      if (type == PBTypeMessage) {
        input.readMessage(*child, registry);
      } else {
        input.readGroup(static_cast<std::int32_t>(field.number()), *child, registry);
      }
      PBSetRetainedObjectIvarWithField(*this, field, std::move(child));
      break;
    }
    default: PLATFORM_ASSERT(false, "Unknown field type");
  }
}

// A packed run: its byte length, then values up to that length.
void PBGeneratedMessage::readPacked(const PBFieldDescriptor& field, PBCodedInputStream& input) {
  const std::int32_t length = input.readInt32();
  const std::uint64_t oldLimit = PBPushLimit(input, length);
  PBMutableArray& array = PBArrayIvarRef(*this, field);
  const std::int32_t type = field.type();
  // Room for a run of fixed-size values in one step; the length lies inside the input.
  if (const std::uint64_t width = fixedWidth(type); width != 0 && length >= static_cast<std::int32_t>(width))
    array.ensureAdditionalCapacity(static_cast<std::uint64_t>(length) / width);
  while (input.bytesUntilLimit() != 0) {
    if (type == PBTypeEnum) {
      readEnumValue(field, input, &array);
    } else {
      addScalar(type, input, array);
    }
  }
  PBPopLimit(input, oldLimit);
}

// An enum value the field accepts is stored (or appended); any other goes to the unknown fields as
// a varint of the field's number.
void PBGeneratedMessage::readEnumValue(const PBFieldDescriptor& field, PBCodedInputStream& input,
                                       PBMutableArray* array) {
  const std::int32_t value = input.readEnum();
  if (!field.isValidEnumValue(value)) {
    mutableUnknownFields()->mergeVarintField(static_cast<std::int32_t>(field.number()), value);
  } else if (array != nullptr) {
    array->addInt32(value);
  } else {
    PBSetEnumIvarWithField(*this, field, value);
  }
}

bool PBGeneratedMessage::parseUnknownField(PBCodedInputStream& input, const PBExtensionRegistry* extensionRegistry,
                                           std::uint32_t tag) {
  // Extensions registered for this message's type are looked up here once the runtime has them;
  // until then every unclaimed tag is an unknown field.
  if (tag == kMessageSetItemStartTag && descriptor_->isWireFormat()) {
    parseMessageSet(input, extensionRegistry);
    return true;
  }
  const std::uint32_t wireType = tag & 7;
  if (wireType == 4 || wireType > 5) return false;  // end of group, or not a wire type: nothing read
  return mutableUnknownFields()->mergeFieldFrom(tag, input);
}

void PBGeneratedMessage::parseMessageSet(PBCodedInputStream& input, const PBExtensionRegistry*) {
  std::uint32_t typeId = 0;
  std::shared_ptr<PBData> payload;
  // The type id and the message may come in either order.
  while (true) {
    const std::int32_t tag = input.readTag();
    if (tag == 0) break;
    if (tag == kMessageSetMessageTag) {
      payload = input.readData();
    } else if (tag == kMessageSetTypeIdTag) {
      typeId = input.readUInt32();
    } else if (!input.skipField(tag)) {
      break;
    }
  }
  input.checkLastTagWas(static_cast<std::int32_t>(kMessageSetItemEndTag));
  if (payload != nullptr && typeId != 0)
    mutableUnknownFields()->mergeMessageSetMessage(static_cast<std::int32_t>(typeId), std::move(payload));
}
