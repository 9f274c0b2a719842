/*
 * Converts extension values between the PBFieldValue variant that callers hold and the flat
 * PBValue that the writers and sizers switch on, and implements PBExtensionField on top of those
 * conversions. The constructor resolves the row's classes and prepares a bytes or string default:
 * defaultObject_ owns that object and defaultPBValue_ points at it. To write or size a value, the
 * code converts it once with PBValueFromObjectAndType and then takes one of two paths: a repeated
 * value goes to the array paths, and a singular value goes to writePBValue or
 * computePBSerializedSize. A packed run writes one tag, then a length, then untagged elements, so
 * its length must be worked out first, and the sizer must give the same total as the writer.
 * Reading goes through mergeFromCodedInputStream, which uses readSingleValueFromCodedInputStream
 * and then either adds to or sets the extension on the message.
 */
#include "ProtocolBuffers2/PBExtensionField.h"

#include <algorithm>

#include "ProtocolBuffers2/PBSupport.h"
#include "ProtocolBuffers2/PBWireFormat.h"
#include "ProtocolBuffers2/PBWireSizes.h"
#include "platform/base/assert.h"

namespace {

// A null name and a name with no registered class both fail the assertion. A null name appears as
// "(null)" in the message.
const PBClass* requiredClass(const char* name) {
  const PBClass* cls = name ? PBClassNamed(name) : nullptr;
  PLATFORM_ASSERT(cls != nullptr, PBStringWithFormat("Class %s not defined", name ? name : "(null)"));
  return cls;
}

// Returns the T alternative by value. If the variant holds any other alternative, including
// monostate, this raises NSInvalidArgumentException, so callers must pass a value from the type's
// getter family.
template <class T>
T member(const PBFieldValue& value) {
  if (const T* held = std::get_if<T>(&value)) return *held;
  PBRaise("NSInvalidArgumentException", "Extension value of the wrong kind");
}

// Data and string use their own alternatives, and every other type, message and group included, is
// read as PBGeneratedMessage. The raw pointer is borrowed, so the variant must outlive the result.
PBObject* objectMember(const PBFieldValue& value, std::int32_t type) {
  switch (type) {
    case PBTypeData: return member<std::shared_ptr<PBData>>(value).get();
    case PBTypeString: return member<std::shared_ptr<PBString>>(value).get();
    default: return member<std::shared_ptr<PBGeneratedMessage>>(value).get();
  }
}

}  // namespace

// ---- conversions ----

PBValue PBValueFromObjectAndType(const PBFieldValue& value, std::int32_t type, bool isRepeated) {
  // Starting from PBValueZero leaves zero in every member that the switch does not set.
  PBValue result = PBValueZero();
  // A repeated value must hold the PBMutableArray alternative whatever the element type. Only the
  // array pointer is taken here.
  if (isRepeated) {
    result.valueArray = member<std::shared_ptr<PBMutableArray>>(value).get();
    return result;
  }
  switch (type) {
    case PBTypeBool: result.valueBool = member<bool>(value); break;
    // fixed32 and uint32 share the unsigned 32-bit alternative. On the next case, the signed
    // 32-bit types and enum all share std::int32_t.
    case PBTypeFixed32: case PBTypeUInt32: result.valueUInt32 = member<std::uint32_t>(value); break;
    case PBTypeSFixed32: case PBTypeInt32: case PBTypeSInt32: case PBTypeEnum:
      result.valueInt32 = member<std::int32_t>(value);
      break;
    case PBTypeFloat: result.valueFloat = member<float>(value); break;
    case PBTypeFixed64: case PBTypeUInt64: result.valueUInt64 = member<std::uint64_t>(value); break;
    case PBTypeSFixed64: case PBTypeInt64: case PBTypeSInt64: result.valueInt64 = member<std::int64_t>(value); break;
    case PBTypeDouble: result.valueDouble = member<double>(value); break;
    // Reached for data, string, message and group, all of which are held as objects.
    default: result.valueObject = objectMember(value, type); break;
  }
  return result;
}

// Switches on the array's own value type, not on a field type. For example, an Int32 array fills
// valueInt32 at the index. An object element comes back as a pointer borrowed from the array.
PBValue PBArrayValueAtIndex(const PBArray& array, std::uint64_t index) {
  PBValue result = PBValueZero();
  switch (array.valueType()) {
    case PBArrayValueTypeObject: result.valueObject = array.objectAtIndex(index).get(); break;
    case PBArrayValueTypeBool: result.valueBool = array.boolAtIndex(index); break;
    case PBArrayValueTypeInt32: result.valueInt32 = array.int32AtIndex(index); break;
    case PBArrayValueTypeUInt32: result.valueUInt32 = array.uint32AtIndex(index); break;
    case PBArrayValueTypeInt64: result.valueInt64 = array.int64AtIndex(index); break;
    case PBArrayValueTypeUInt64: result.valueUInt64 = array.uint64AtIndex(index); break;
    case PBArrayValueTypeFloat: result.valueFloat = array.floatAtIndex(index); break;
    case PBArrayValueTypeDouble: result.valueDouble = array.doubleAtIndex(index); break;
  }
  return result;
}

// The inverse of PBValueFromObjectAndType for singular values, using the same type groupings.
PBFieldValue PBFieldValueFromPBValue(PBValue value, std::int32_t type) {
  switch (type) {
    case PBTypeBool: return value.valueBool;
    case PBTypeFixed32: case PBTypeUInt32: return value.valueUInt32;
    case PBTypeSFixed32: case PBTypeInt32: case PBTypeSInt32: case PBTypeEnum: return value.valueInt32;
    case PBTypeFloat: return value.valueFloat;
    case PBTypeFixed64: case PBTypeUInt64: return value.valueUInt64;
    case PBTypeSFixed64: case PBTypeInt64: case PBTypeSInt64: return value.valueInt64;
    case PBTypeDouble: return value.valueDouble;
    case PBTypeData:
      // A null object becomes nothing. Otherwise shared_from_this shares ownership with the
      // object's current owner, so the object must already be held by a shared_ptr.
      if (value.valueObject == nullptr) return std::monostate{};
      return std::static_pointer_cast<PBData>(value.valueObject->shared_from_this());
    case PBTypeString:
      if (value.valueObject == nullptr) return std::monostate{};
      return std::static_pointer_cast<PBString>(value.valueObject->shared_from_this());
    default:
      if (value.valueObject == nullptr) return std::monostate{};
      return std::static_pointer_cast<PBGeneratedMessage>(value.valueObject->shared_from_this());
  }
}

// Unpacks by the extension type and appends by the array's value type. For example, an enum value
// is read into valueInt32 and added with addInt32 to an Int32 array. An object element is shared,
// not copied.
void PBArrayAddFieldValue(PBMutableArray& array, const PBFieldValue& value, std::int32_t type) {
  const PBValue v = PBValueFromObjectAndType(value, type, false);
  switch (array.valueType()) {
    case PBArrayValueTypeObject: array.addObject(v.valueObject->shared_from_this()); break;
    case PBArrayValueTypeBool: array.addBool(v.valueBool); break;
    case PBArrayValueTypeInt32: array.addInt32(v.valueInt32); break;
    case PBArrayValueTypeUInt32: array.addUInt32(v.valueUInt32); break;
    case PBArrayValueTypeInt64: array.addInt64(v.valueInt64); break;
    case PBArrayValueTypeUInt64: array.addUInt64(v.valueUInt64); break;
    case PBArrayValueTypeFloat: array.addFloat(v.valueFloat); break;
    case PBArrayValueTypeDouble: array.addDouble(v.valueDouble); break;
  }
}

// ---- descriptor ----

const PBClass* PBExtensionDescriptor::msgClass() const {
  // Looks the class up again on every call; nothing is cached.
  return description_->messageOrGroupClassName ? PBClassNamed(description_->messageOrGroupClassName) : nullptr;
}

std::shared_ptr<PBEnumDescriptor> PBExtensionDescriptor::enumDescriptor() const {
  const char* name = description_->enumDescriptorName;
  if (name == nullptr) return nullptr;
  auto found = PBEnumDescriptor::descriptorForName(name);
  // Returns null only when the row names no enumeration. A name that is given but not found fails
  // here.
  PLATFORM_ASSERT(found != nullptr, PBStringWithFormat("Unable to find enum descriptor %s", name));
  return found;
}

// ---- extension field ----

PBExtensionField::PBExtensionField(const PBExtensionDescription* description)
    : description_(description), descriptor_(description), defaultPBValue_(PBValueZero()) {
  // When the row names no extended class, containingType_ stays null, and description() then
  // prints "(null)".
  if (description->extendedClass != nullptr) containingType_ = requiredClass(description->extendedClass)->descriptor();
  const std::int32_t type = description->type;
  // Message and group types must resolve a class. A class name on any other type is also resolved
  // and asserted.
  if (description->messageOrGroupClassName != nullptr || PBTypeIsMessage(type))
    messageOrGroupClass_ = requiredClass(description->messageOrGroupClassName);
  // Message and group extensions keep the zero default, and defaultValue() raises for them before
  // reading it.
  if (PBTypeIsMessage(type)) return;  // zero
  defaultPBValue_ = description->defaultValue;
  if (type == PBTypeData) {
    std::shared_ptr<PBData> data;
    // The bytes table starts with a four-byte big-endian length, followed by that many bytes. For
    // example, 00 00 00 03 and then three bytes gives a 3-byte PBData. With no table, data stays
    // null and defaultValue() returns nothing.
    if (const std::uint8_t* table = description->defaultValue.valueDataTable) {
      const std::uint32_t length = std::uint32_t{table[0]} << 24 | std::uint32_t{table[1]} << 16 |
                                   std::uint32_t{table[2]} << 8 | std::uint32_t{table[3]};
      data = std::make_shared<PBData>(platform::Bytes(table + 4, table + 4 + length));
    }
    // defaultPBValue_ holds only the raw pointer, and defaultObject_ keeps the object alive for as
    // long as the field exists.
    defaultPBValue_.valueObject = data.get();
    defaultObject_ = std::move(data);
  } else if (type == PBTypeString) {
    std::shared_ptr<PBString> string;
    if (const char* text = description->defaultValue.valueStringTable) string = std::make_shared<PBString>(text);
    defaultPBValue_.valueObject = string.get();
    defaultObject_ = std::move(string);
  }
}

// Passing isPackable makes a packable extension report 2, the length-delimited wire type, whatever
// its element type.
std::int32_t PBExtensionField::wireType() const {
  return PBWireFormatForType(description_->type, descriptor_.isPackable());
}

PBFieldValue PBExtensionField::defaultValue() const {
  if (isRepeated()) return std::monostate{};
  if (PBTypeIsMessage(description_->type))
    PBRaise("NSInternalInconsistencyException", "-defaultValue called for a message extension");
  // For bytes and strings, the conversion shares defaultObject_ through shared_from_this. It gives
  // nothing when the row declared no default.
  return PBFieldValueFromPBValue(defaultPBValue_, description_->type);
}

// ---- writing ----

void PBExtensionField::writeValue(const PBFieldValue& value, PBCodedOutputStream& output) const {
  // Converts once. A repeated extension must hold its array, which is reached through valueArray.
  const PBValue v = PBValueFromObjectAndType(value, description_->type, isRepeated());
  if (isRepeated()) {
    writePBValues(*v.valueArray, output);
  } else {
    writePBValue(v, true, output);
  }
}

void PBExtensionField::writePBValue(PBValue value, bool includingTag, PBCodedOutputStream& output) const {
  // n is used only by the tagged writers; the untagged ones skip it.
  const std::int32_t n = description_->fieldNumber;
  switch (description_->type) {
    case PBTypeBool: {
      // Only the lowest bit decides the written bool.
      const bool bit = (value.valueUInt64 & 1) != 0;
      includingTag ? output.writeBool(n, bit) : output.writeBoolNoTag(bit);
      break;
    }
    case PBTypeFixed32: includingTag ? output.writeFixed32(n, value.valueFixed32) : output.writeFixed32NoTag(value.valueFixed32); break;
    case PBTypeSFixed32: includingTag ? output.writeSFixed32(n, value.valueSFixed32) : output.writeSFixed32NoTag(value.valueSFixed32); break;
    case PBTypeFloat: includingTag ? output.writeFloat(n, value.valueFloat) : output.writeFloatNoTag(value.valueFloat); break;
    case PBTypeFixed64: includingTag ? output.writeFixed64(n, value.valueFixed64) : output.writeFixed64NoTag(value.valueFixed64); break;
    case PBTypeSFixed64: includingTag ? output.writeSFixed64(n, value.valueSFixed64) : output.writeSFixed64NoTag(value.valueSFixed64); break;
    case PBTypeDouble: includingTag ? output.writeDouble(n, value.valueDouble) : output.writeDoubleNoTag(value.valueDouble); break;
    case PBTypeInt32: includingTag ? output.writeInt32(n, value.valueInt32) : output.writeInt32NoTag(value.valueInt32); break;
    case PBTypeInt64: includingTag ? output.writeInt64(n, value.valueInt64) : output.writeInt64NoTag(value.valueInt64); break;
    case PBTypeSInt32: includingTag ? output.writeSInt32(n, value.valueSInt32) : output.writeSInt32NoTag(value.valueSInt32); break;
    case PBTypeSInt64: includingTag ? output.writeSInt64(n, value.valueSInt64) : output.writeSInt64NoTag(value.valueSInt64); break;
    case PBTypeUInt32: includingTag ? output.writeUInt32(n, value.valueUInt32) : output.writeUInt32NoTag(value.valueUInt32); break;
    case PBTypeUInt64: includingTag ? output.writeUInt64(n, value.valueUInt64) : output.writeUInt64NoTag(value.valueUInt64); break;
    case PBTypeEnum: includingTag ? output.writeEnum(n, value.valueEnum) : output.writeEnumNoTag(value.valueEnum); break;
    // The object cases assume valueObject is non-null and of the type's class, because the casts
    // are unchecked.
    case PBTypeData: {
      const auto& data = static_cast<const PBData&>(*value.valueObject);
      includingTag ? output.writeData(n, data) : output.writeDataNoTag(data);
      break;
    }
    case PBTypeString: {
      const std::string& text = static_cast<const PBString&>(*value.valueObject).value();
      includingTag ? output.writeString(n, text) : output.writeStringNoTag(text);
      break;
    }
    case PBTypeMessage: {
      const auto& message = static_cast<const PBGeneratedMessage&>(*value.valueObject);
      // An untagged message is written without a tag. A tagged message is written either as a
      // message-set item or as a tag followed by a length-delimited body.
      if (!includingTag) {
        output.writeMessageNoTag(message);
      } else if (descriptor_.isMessageSetWireFormat()) {
        output.writeMessageSetExtension(n, message);
      } else {
        output.writeMessage(n, message);
      }
      break;
    }
    case PBTypeGroup: {
      const auto& group = static_cast<const PBGeneratedMessage&>(*value.valueObject);
      // The untagged group writer still takes n, the field number.
      includingTag ? output.writeGroup(n, group) : output.writeGroupNoTag(n, group);
      break;
    }
    // An unrecognised type writes nothing.
    default: break;
  }
}

namespace {

// Bytes of one packed element of a fixed-width type; 0 for variable-width types.
std::uint64_t fixedElementSize(std::int32_t type) {
  switch (type) {
    case PBTypeBool: return 1;
    case PBTypeFixed32: case PBTypeSFixed32: case PBTypeFloat: return 4;
    case PBTypeFixed64: case PBTypeSFixed64: case PBTypeDouble: return 8;
    default: return 0;
  }
}

}  // namespace

// A non-packable array writes each element with its own tag. A packed array writes one tag, a
// length and then the untagged elements.
void PBExtensionField::writePBValues(const PBArray& values, PBCodedOutputStream& output) const {
  const std::uint64_t count = values.count();
  if (!descriptor_.isPackable()) {
    for (std::uint64_t i = 0; i < count; ++i) writePBValue(PBArrayValueAtIndex(values, i), true, output);
    return;
  }
  // 2 is the length-delimited wire type that frames the packed run.
  output.writeTag(static_cast<std::uint32_t>(description_->fieldNumber), 2);
  // Fixed-width types multiply: 5 doubles give 8 × 5 = 40 bytes. Variable-width types sum each
  // untagged element instead: int32 values 1 and 300 give 1 + 2 = 3.
  std::uint64_t length = fixedElementSize(description_->type) * count;
  if (fixedElementSize(description_->type) == 0) {
    length = 0;
    for (std::uint64_t i = 0; i < count; ++i) length += computePBSerializedSize(PBArrayValueAtIndex(values, i), false);
  }
  // The length goes before the elements, which is why it is computed in full first. It must equal
  // the bytes that follow, or a reader's limit would end in the middle of an element.
  output.writeRawVarintSizeTAs32(length);
  for (std::uint64_t i = 0; i < count; ++i) writePBValue(PBArrayValueAtIndex(values, i), false, output);
}

// ---- sizes ----

std::uint64_t PBExtensionField::computePBSerializedSize(PBValue value, bool includingTag) const {
  const std::int32_t n = description_->fieldNumber;
  // When includingTag is false the tag counts as 0, which is how the packed element sizes are
  // taken.
  const std::uint64_t tag = includingTag ? PBComputeTagSize(n) : 0;
  switch (description_->type) {
    case PBTypeBool: return tag + 1;
    case PBTypeFixed32: case PBTypeSFixed32: case PBTypeFloat: return tag + 4;
    case PBTypeFixed64: case PBTypeSFixed64: case PBTypeDouble: return tag + 8;
    case PBTypeInt32: return tag + PBComputeInt32SizeNoTag(value.valueInt32);
    case PBTypeInt64: return tag + PBComputeInt64SizeNoTag(value.valueInt64);
    case PBTypeUInt64: return tag + PBComputeUInt64SizeNoTag(value.valueUInt64);
    case PBTypeSInt32: return tag + PBComputeSInt32SizeNoTag(value.valueSInt32);
    case PBTypeSInt64: return tag + PBComputeSInt64SizeNoTag(value.valueSInt64);
    case PBTypeUInt32: return tag + PBComputeUInt32SizeNoTag(value.valueUInt32);
    // The enum is sized as its 32-bit unsigned reinterpretation, so -1 is sized as 0xFFFFFFFF.
    case PBTypeEnum: return tag + PBComputeUInt32SizeNoTag(static_cast<std::uint32_t>(value.valueEnum));
    case PBTypeData: return tag + PBComputeDataSizeNoTag(static_cast<const PBData&>(*value.valueObject));
    case PBTypeString:
      return tag + PBComputeStringSizeNoTag(static_cast<const PBString&>(*value.valueObject).value());
    case PBTypeMessage: {
      const auto& message = static_cast<const PBGeneratedMessage&>(*value.valueObject);
      // A tagged message-set extension is sized by its item framing, and that size already
      // contains its own tags, so tag is not added.
      if (includingTag && descriptor_.isMessageSetWireFormat()) return PBComputeMessageSetExtensionSize(n, message);
      return tag + PBComputeMessageSizeNoTag(message);
    }
    case PBTypeGroup:
      // 2 * tag counts the start-group and end-group tags. The body has no length prefix.
      return 2 * tag + static_cast<const PBGeneratedMessage&>(*value.valueObject).serializedSize();
    // An unrecognised type sizes to 0, matching the writer, which writes nothing.
    default: return 0;
  }
}

// A null array counts as empty. Non-packable, it sizes to 0. Packable, it still counts a tag plus
// the size of a zero length.
std::uint64_t PBExtensionField::computePBSerializedSizesIncludingTags(const PBArray* values) const {
  const std::uint64_t count = values ? values->count() : 0;
  if (!descriptor_.isPackable()) {
    std::uint64_t size = 0;
    for (std::uint64_t i = 0; i < count; ++i) size += computePBSerializedSize(PBArrayValueAtIndex(*values, i), true);
    return size;
  }
  std::uint64_t length = fixedElementSize(description_->type) * count;
  if (fixedElementSize(description_->type) == 0) {
    length = 0;
    for (std::uint64_t i = 0; i < count; ++i) length += computePBSerializedSize(PBArrayValueAtIndex(*values, i), false);
  }
  // The three parts match writePBValues: the tag, the length varint, and the payload.
  return PBComputeTagSize(description_->fieldNumber) + length + PBComputeSizeTSizeAsInt32NoTag(length);
}

std::uint64_t PBExtensionField::computeSerializedSizeIncludingTag(const PBFieldValue& value) const {
  // Follows the same conversion and branching as writeValue, so the result is the number of bytes
  // writeValue writes.
  const PBValue v = PBValueFromObjectAndType(value, description_->type, isRepeated());
  return isRepeated() ? computePBSerializedSizesIncludingTags(v.valueArray) : computePBSerializedSize(v, true);
}

// ---- reading ----

PBFieldValue PBExtensionField::readSingleValueFromCodedInputStream(PBCodedInputStream& input,
                                                                   const PBExtensionRegistry* registry,
                                                                   const PBFieldValue& existingValue) const {
  // Each scalar read returns the alternative from the type's getter family, matching what the
  // writers expect.
  switch (description_->type) {
    case PBTypeBool: return input.readBool();
    case PBTypeFixed32: return input.readFixed32();
    case PBTypeSFixed32: return input.readSFixed32();
    case PBTypeFloat: return input.readFloat();
    case PBTypeFixed64: return input.readFixed64();
    case PBTypeSFixed64: return input.readSFixed64();
    case PBTypeDouble: return input.readDouble();
    case PBTypeInt32: return input.readInt32();
    case PBTypeInt64: return input.readInt64();
    case PBTypeSInt32: return input.readSInt32();
    case PBTypeSInt64: return input.readSInt64();
    case PBTypeUInt32: return input.readUInt32();
    case PBTypeUInt64: return input.readUInt64();
    case PBTypeEnum: return input.readEnum();
    case PBTypeData: return input.readData();
    case PBTypeString: return input.readString();
    case PBTypeMessage:
    case PBTypeGroup: {
      std::shared_ptr<PBGeneratedMessage> message;
      // An existing non-null message is merged into a mutable copy, so the held message is not
      // changed in place. Otherwise a fresh instance of messageOrGroupClass_ is used.
      if (const auto* existing = std::get_if<std::shared_ptr<PBGeneratedMessage>>(&existingValue); existing && *existing) {
        message = (*existing)->mutableCopy();
      } else {
        message = messageOrGroupClass_->newMessage();
      }
      if (description_->type == PBTypeGroup) {
        // A group is read until its end-group tag, which carries this field number.
        input.readGroup(description_->fieldNumber, *message, registry);
      } else if (descriptor_.isMessageSetWireFormat()) {
        message->mergeFromCodedInputStream(input, registry);  // the stream holds exactly the item's bytes
      } else {
        // A plain message is read with its length prefix, and the length bounds the merge.
        input.readMessage(*message, registry);
      }
      return message;
    }
    // An unrecognised type reads nothing and gives nothing.
    default: return std::monostate{};
  }
}

void PBExtensionField::mergeFromCodedInputStream(PBCodedInputStream& input, const PBExtensionRegistry* registry,
                                                 PBGeneratedMessage& message) const {
  // The message keeps the extension as a shared pointer, so this object must itself be owned by a
  // shared_ptr for shared_from_this to work.
  const std::shared_ptr<PBExtensionField> self = std::static_pointer_cast<PBExtensionField>(
      std::const_pointer_cast<PBObject>(shared_from_this()));
  // A packable extension reads a length, limits the stream to it, and adds untagged elements until
  // the limit is used up. Each element starts fresh, with no existing value.
  if (descriptor_.isPackable()) {
    const std::int32_t length = input.readInt32();
    // pushLimit returns the enclosing limit. popLimit restores it so reading can continue in the
    // outer message.
    const std::uint64_t oldLimit = input.pushLimit(length);
    while (input.bytesUntilLimit() > 0) message.addExtension(self, readSingleValueFromCodedInputStream(input, registry, {}));
    input.popLimit(oldLimit);
    return;
  }
  PBFieldValue existing;
  // Only a singular message or group looks up its current value, so that repeated occurrences
  // merge. A repeated message gets a new element instead.
  if (!isRepeated() && PBTypeIsMessage(description_->type)) existing = message.getExistingExtension(*this);
  PBFieldValue value = readSingleValueFromCodedInputStream(input, registry, existing);
  // A repeated extension appends each value it reads, and a singular one replaces the value it
  // held.
  if (isRepeated()) {
    message.addExtension(self, value);
  } else {
    message.setExtension(self, value);
  }
}

// Compares as signed ints, so a larger number sorts later. Equal numbers give 0.
int PBExtensionField::compareByFieldNumber(const PBExtensionField& other) const {
  const std::int32_t a = fieldNumber(), b = other.fieldNumber();
  return a < b ? -1 : (a > b ? 1 : 0);
}

std::string PBExtensionField::description() const {
  // Identifies the object by its address, field number and containing type.
  return "<PBExtensionField " + PBAddressString(this) + "> FieldNumber:" + std::to_string(fieldNumber()) +
         " ContainingType:" + (containingType_ ? containingType_->description() : std::string("(null)"));
}
