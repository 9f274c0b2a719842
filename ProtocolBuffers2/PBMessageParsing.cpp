// Reading the wire format into a generated message: each tag is matched against the fields of the
// message's descriptor, starting from the last matched field, and read by a reader chosen by the
// field's type; what no field claims goes to a message-set item or to the unknown fields.
#include "ProtocolBuffers2/PBGeneratedMessage.h"

#include <cstring>
#include <utility>

#include "ProtocolBuffers2/PBExtensionRegistry.h"
#include "ProtocolBuffers2/PBExtensionValues.h"
#include "ProtocolBuffers2/PBSupport.h"
#include "platform/base/assert.h"

namespace {

constexpr std::uint32_t kMessageSetItemStartTag = 11;  // field 1, start of group
constexpr std::uint32_t kMessageSetItemEndTag = 12;    // field 1, end of group
constexpr std::int32_t kMessageSetTypeIdTag = 16;      // field 2, varint
constexpr std::int32_t kMessageSetMessageTag = 26;     // field 3, length-delimited

// The fixed-size types whose packed runs tell their element count up front.
std::uint64_t fixedWidth(std::int32_t type) {
  switch (type) {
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
  // Each tag goes to the one field that expects it (field numbers are unique), found by table.
  const PBDescriptor& descriptor = *descriptor_;
  const PBFieldLayout* layouts = descriptor.fieldLayouts().data();
  while (true) {
    const auto tag = static_cast<std::uint32_t>(PBReadTag(input));
    if (tag == 0) return;
    const std::uint16_t row = descriptor.rowForTag(tag);
    if (row != PBDescriptor::kNoRow) {
      readField(layouts[row], input, extensionRegistry);
    } else if (!parseUnknownField(input, extensionRegistry, tag)) {
      return;
    }
  }
}

// What the value setters do, for a value just read: the slot, the has-bit, the autocreator.
template <class T>
void PBGeneratedMessage::storeParsedScalar(const PBFieldLayout& layout, T value) {
  std::memcpy(messageStorage_ + layout.offset, &value, sizeof value);
  setHasBit(layout);
  if (autocreator_ != nullptr) PBBecomeVisibleToAutocreator(*this);
}

// The object-setter rule for a value just read: the has-bit set, the old value out of the slot
// (a child this message made and handed out is detached from it), the autocreator told.
void PBGeneratedMessage::storeParsedObject(const PBFieldLayout& layout, PBObjectRef object) {
  setHasBit(layout);
  PBObjectRef old = std::exchange(objectSlot(layout), std::move(object));
  if (old != nullptr && PBTypeIsMessage(layout.type)) {
    auto& child = static_cast<PBGeneratedMessage&>(*old);
    if (child.wasAutocreatedBy(this)) child.clearAutocreator();
  }
  old.reset();
  if (autocreator_ != nullptr) PBBecomeVisibleToAutocreator(*this);
}

PBMutableArray& PBGeneratedMessage::arrayForParsing(const PBFieldLayout& layout) {
  PBObjectRef& slot = objectSlot(layout);
  if (hasBit(layout)) return static_cast<PBMutableArray&>(*slot);
  // The field becomes set, as the first element added to an array read from it would make it.
  if (slot == nullptr) {
    // Room for a few elements up front: runs of repeated values are mostly short.
    slot = std::make_shared<PBMutableArray>(layout.valueType, layout.packable ? 0 : 4);
  } else {
    auto& handedOut = static_cast<PBMutableArray&>(*slot);
    if (handedOut.delegate() == this) handedOut.setDelegate(nullptr);
  }
  setHasBit(layout);
  if (autocreator_ != nullptr) PBBecomeVisibleToAutocreator(*this);
  return static_cast<PBMutableArray&>(*slot);
}

void PBGeneratedMessage::readField(const PBFieldLayout& layout, PBCodedInputStream& input,
                                   const PBExtensionRegistry* registry) {
  const std::int32_t type = layout.type;
  if (layout.repeated) {
    if (layout.packable) {
      readPacked(layout, input);
      return;
    }
    if (readPackableElement(layout, input)) return;
    switch (type) {
      case PBTypeData: {
        auto value = PBReadRetainedData(input);
        PBArrayAddRetainedObject(arrayForParsing(layout), std::move(value));
        break;
      }
      case PBTypeString: {
        auto value = PBReadRetainedString(input);
        PBArrayAddRetainedObject(arrayForParsing(layout), std::move(value));
        break;
      }
      case PBTypeMessage:
      case PBTypeGroup: {
        auto child = layout.field->msgClass()->newMessage();
        if (type == PBTypeMessage) {
          input.readMessage(*child, registry);
        } else {
          input.readGroup(static_cast<std::int32_t>(layout.number), *child, registry);
        }
        PBArrayAddRetainedObject(arrayForParsing(layout), std::move(child));
        break;
      }
      default: PLATFORM_ASSERT(false, "Unknown field type");
    }
    return;
  }
  switch (type) {
    case PBTypeBool: storeParsedScalar<std::uint8_t>(layout, input.readBool() ? 1 : 0); break;
    case PBTypeFixed32: storeParsedScalar(layout, input.readFixed32()); break;
    case PBTypeSFixed32: storeParsedScalar(layout, input.readSFixed32()); break;
    case PBTypeFloat: storeParsedScalar(layout, input.readFloat()); break;
    case PBTypeFixed64: storeParsedScalar(layout, input.readFixed64()); break;
    case PBTypeSFixed64: storeParsedScalar(layout, input.readSFixed64()); break;
    case PBTypeDouble: storeParsedScalar(layout, input.readDouble()); break;
    case PBTypeInt32: storeParsedScalar(layout, input.readInt32()); break;
    case PBTypeInt64: storeParsedScalar(layout, input.readInt64()); break;
    case PBTypeSInt32: storeParsedScalar(layout, input.readSInt32()); break;
    case PBTypeSInt64: storeParsedScalar(layout, input.readSInt64()); break;
    case PBTypeUInt32: storeParsedScalar(layout, input.readUInt32()); break;
    case PBTypeUInt64: storeParsedScalar(layout, input.readUInt64()); break;
    case PBTypeEnum: readEnumValue(layout, input); break;
    case PBTypeData: storeParsedObject(layout, PBReadRetainedData(input)); break;
    case PBTypeString: storeParsedObject(layout, PBReadRetainedString(input)); break;
    case PBTypeMessage:
    case PBTypeGroup: {
      // A sub-message met again merges over the one read before, in a new object: the old one
      // may be shared and is never changed.
      auto child = layout.field->msgClass()->newMessage();
      if (hasBit(layout)) child->mergeFrom(static_cast<const PBGeneratedMessage&>(*objectSlot(layout)));
      if (type == PBTypeMessage) {
        input.readMessage(*child, registry);
      } else {
        input.readGroup(static_cast<std::int32_t>(layout.number), *child, registry);
      }
      storeParsedObject(layout, std::move(child));
      break;
    }
    default: PLATFORM_ASSERT(false, "Unknown field type");
  }
}

// A packed run: its byte length, then values up to that length. An empty run sets nothing.
void PBGeneratedMessage::readPacked(const PBFieldLayout& layout, PBCodedInputStream& input) {
  const std::int32_t length = input.readInt32();
  const std::uint64_t oldLimit = PBPushLimit(input, length);
  const std::int32_t type = layout.type;
  // A run of fixed-size values tells its count: room for all at once. The length lies inside the
  // input, and the first value is there to be read.
  if (const std::uint64_t width = fixedWidth(type); width != 0 && static_cast<std::uint64_t>(length) >= width)
    arrayForParsing(layout).ensureAdditionalCapacity(static_cast<std::uint64_t>(length) / width);
  while (input.bytesUntilLimit() != 0) {
    const bool read = readPackableElement(layout, input);
    PLATFORM_ASSERT(read, "Not a packable type");
  }
  PBPopLimit(input, oldLimit);
}

// One element of a repeated scalar or enum field, appended to its array; false for other types.
bool PBGeneratedMessage::readPackableElement(const PBFieldLayout& layout, PBCodedInputStream& input) {
  switch (layout.type) {
    case PBTypeBool: { const bool v = input.readBool(); arrayForParsing(layout).addBool(v); break; }
    case PBTypeFixed32: { const auto v = input.readFixed32(); arrayForParsing(layout).addUInt32(v); break; }
    case PBTypeSFixed32: { const auto v = input.readSFixed32(); arrayForParsing(layout).addInt32(v); break; }
    case PBTypeFloat: { const auto v = input.readFloat(); arrayForParsing(layout).addFloat(v); break; }
    case PBTypeFixed64: { const auto v = input.readFixed64(); arrayForParsing(layout).addUInt64(v); break; }
    case PBTypeSFixed64: { const auto v = input.readSFixed64(); arrayForParsing(layout).addInt64(v); break; }
    case PBTypeDouble: { const auto v = input.readDouble(); arrayForParsing(layout).addDouble(v); break; }
    case PBTypeInt32: { const auto v = input.readInt32(); arrayForParsing(layout).addInt32(v); break; }
    case PBTypeInt64: { const auto v = input.readInt64(); arrayForParsing(layout).addInt64(v); break; }
    case PBTypeSInt32: { const auto v = input.readSInt32(); arrayForParsing(layout).addInt32(v); break; }
    case PBTypeSInt64: { const auto v = input.readSInt64(); arrayForParsing(layout).addInt64(v); break; }
    case PBTypeUInt32: { const auto v = input.readUInt32(); arrayForParsing(layout).addUInt32(v); break; }
    case PBTypeUInt64: { const auto v = input.readUInt64(); arrayForParsing(layout).addUInt64(v); break; }
    case PBTypeEnum: readEnumValue(layout, input); break;
    default: return false;
  }
  return true;
}

void PBGeneratedMessage::readEnumValue(const PBFieldLayout& layout, PBCodedInputStream& input) {
  const std::int32_t value = input.readEnum();
  const bool valid = layout.enumVerifier != nullptr ? layout.enumVerifier(value) : layout.field->isValidEnumValue(value);
  if (!valid) {
    mutableUnknownFields()->mergeVarintField(static_cast<std::int32_t>(layout.number), value);
  } else if (layout.repeated) {
    arrayForParsing(layout).addInt32(value);
  } else {
    storeParsedScalar(layout, value);
  }
}

bool PBGeneratedMessage::parseUnknownField(PBCodedInputStream& input, const PBExtensionRegistry* extensionRegistry,
                                           std::uint32_t tag) {
  if (extensionRegistry != nullptr) {
    const auto extension = extensionRegistry->getExtension(descriptor_, static_cast<std::int32_t>(tag >> 3));
    if (extension != nullptr && static_cast<std::uint32_t>(extension->wireType()) == (tag & 7)) {
      extension->mergeFromCodedInputStream(input, extensionRegistry, *this);
      return true;
    }
  }
  if (tag == kMessageSetItemStartTag && descriptor_->isWireFormat()) {
    parseMessageSet(input, extensionRegistry);
    return true;
  }
  const std::uint32_t wireType = tag & 7;
  if (wireType == 4 || wireType > 5) return false;  // end of group, or not a wire type: nothing read
  return mutableUnknownFields()->mergeFieldFrom(tag, input);
}

void PBGeneratedMessage::parseMessageSet(PBCodedInputStream& input, const PBExtensionRegistry* extensionRegistry) {
  std::uint32_t typeId = 0;
  std::shared_ptr<PBData> payload;
  std::shared_ptr<PBExtensionField> extension;
  // The type id and the message may come in either order.
  while (true) {
    const std::int32_t tag = input.readTag();
    if (tag == 0) break;
    if (tag == kMessageSetMessageTag) {
      payload = input.readData();
    } else if (tag == kMessageSetTypeIdTag) {
      typeId = input.readUInt32();
      if (typeId != 0 && extensionRegistry != nullptr)
        extension = extensionRegistry->getExtension(descriptor_, static_cast<std::int32_t>(typeId));
    } else if (!input.skipField(tag)) {
      break;
    }
  }
  input.checkLastTagWas(static_cast<std::int32_t>(kMessageSetItemEndTag));
  if (payload == nullptr || typeId == 0) return;
  if (extension != nullptr) {
    PBCodedInputStream item(std::move(payload));
    item.enterNestedStreamOf(input);
    extension->mergeFromCodedInputStream(item, extensionRegistry, *this);
  } else {
    mutableUnknownFields()->mergeMessageSetMessage(static_cast<std::int32_t>(typeId), std::move(payload));
  }
}
