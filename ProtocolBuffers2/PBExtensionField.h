// Extensions: fields of a message declared outside it, in another generated file, with numbers in
// one of the message's extension ranges. Each is described by a constant row that the generator
// emits beside the declaring file's root class; one PBExtensionField per row stands for it at run
// time, converts its values, writes and sizes them and reads them back into a message.
//
// A singular extension's value is a PBFieldValue of the type's getter family (std::int32_t for
// int32, sint32, sfixed32 and enum; std::uint32_t for uint32 and fixed32; the 64-bit ones alike;
// bool, float, double; PBData, PBString or the message for the object types). A repeated
// extension's value is a PBMutableArray of the type's array value type.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ProtocolBuffers2/PBGeneratedMessage.h"

enum PBExtensionOptions : std::uint32_t {
  PBExtensionOptionRepeated = 0x4,
  PBExtensionOptionPackable = 0x8,  // repeated scalars as one packed run (wire type 2)
  PBExtensionOptionMessageSetWireFormat = 0x10,  // a message value travels as a message-set item
};

// One extension row.
struct PBExtensionDescription {
  const char* singletonName;  // "<RootClass>_<accessor>"
  std::int32_t type;          // PBType
  const char* extendedClass;  // the message class extended
  std::int32_t fieldNumber;
  // As in a field row: scalars in place, bytes as valueDataTable, strings as valueStringTable;
  // zero for message and group extensions.
  PBValue defaultValue;
  const char* messageOrGroupClassName;  // message and group extensions, else null
  std::uint32_t options;                // PBExtensionOptions
  const char* enumDescriptorName;       // enum extensions, else null
};

// Read-only view of an extension row.
class PBExtensionDescriptor final : public PBObject {
 public:
  explicit PBExtensionDescriptor(const PBExtensionDescription* description) : description_(description) {}

  std::string singletonName() const { return description_->singletonName; }
  const char* singletonNameC() const { return description_->singletonName; }
  std::int32_t fieldNumber() const { return description_->fieldNumber; }
  std::int32_t type() const { return description_->type; }
  bool isRepeated() const { return (description_->options & PBExtensionOptionRepeated) != 0; }
  bool isPackable() const { return (description_->options & PBExtensionOptionPackable) != 0; }
  bool isMessageSetWireFormat() const { return (description_->options & PBExtensionOptionMessageSetWireFormat) != 0; }
  bool isMessage() const { return PBTypeIsMessage(description_->type); }
  // Looked up by name on every call; null when the row names none.
  const PBClass* msgClass() const;
  // Resolved by name; a missing enumeration is the programming error "Unable to find enum descriptor %s".
  std::shared_ptr<PBEnumDescriptor> enumDescriptor() const;

  std::string className() const override { return "PBExtensionDescriptor"; }

 private:
  const PBExtensionDescription* description_;
};

class PBExtensionField final : public PBObject {
 public:
  // A row naming a class that is not registered is the programming error "Class %s not defined".
  explicit PBExtensionField(const PBExtensionDescription* description);

  const PBExtensionDescription* extensionDescription() const { return description_; }
  std::int32_t fieldNumber() const { return description_->fieldNumber; }
  bool isRepeated() const { return descriptor_.isRepeated(); }
  // The extended message class's descriptor (descriptors live for the process).
  const std::shared_ptr<PBDescriptor>& containingType() const { return containingType_; }
  const PBExtensionDescriptor& descriptor() const { return descriptor_; }
  // Message and group extensions: the value class.
  const PBClass* messageOrGroupClass() const { return messageOrGroupClass_; }
  // 2 for a packable extension, else the type's wire type.
  std::int32_t wireType() const;

  // Repeated: nothing. Otherwise the default in the type's getter family (bytes and strings: the
  // declared object, or nothing). Message and group extensions raise
  // NSInternalInconsistencyException "-defaultValue called for a message extension".
  PBFieldValue defaultValue() const;

  // Writes the value (an array for a repeated extension) with its tag(s).
  void writeValue(const PBFieldValue& value, PBCodedOutputStream& output) const;
  // The bytes writeValue() writes.
  std::uint64_t computeSerializedSizeIncludingTag(const PBFieldValue& value) const;

  void writePBValue(PBValue value, bool includingTag, PBCodedOutputStream& output) const;
  void writePBValues(const PBArray& values, PBCodedOutputStream& output) const;
  std::uint64_t computePBSerializedSize(PBValue value, bool includingTag) const;
  std::uint64_t computePBSerializedSizesIncludingTags(const PBArray* values) const;

  // One value read from the stream; for messages and groups it merges into a copy of
  // `existingValue` when there is one.
  PBFieldValue readSingleValueFromCodedInputStream(PBCodedInputStream& input, const PBExtensionRegistry* registry,
                                                   const PBFieldValue& existingValue) const;
  // Reads the value or values after this extension's tag into `message`.
  void mergeFromCodedInputStream(PBCodedInputStream& input, const PBExtensionRegistry* registry,
                                 PBGeneratedMessage& message) const;

  // -1, 0 or 1 by signed field number.
  int compareByFieldNumber(const PBExtensionField& other) const;

  std::string className() const override { return "PBExtensionField"; }
  // "<PBExtensionField 0x…> FieldNumber:%d ContainingType:%@"
  std::string description() const override;

 private:
  const PBExtensionDescription* description_;
  std::shared_ptr<PBDescriptor> containingType_;
  const PBClass* messageOrGroupClass_ = nullptr;
  PBExtensionDescriptor descriptor_;
  PBValue defaultPBValue_;
  std::shared_ptr<PBObject> defaultObject_;  // owns a prepared bytes or string default
};

// The PBValue of a value: a repeated extension's array as valueArray; objects as their pointers
// (the value keeps them alive); numbers in the member of the type.
PBValue PBValueFromObjectAndType(const PBFieldValue& value, std::int32_t type, bool isRepeated);
// An element of a typed array as a PBValue, read by the array's value type.
PBValue PBArrayValueAtIndex(const PBArray& array, std::uint64_t index);
// A PBValue of a type as a PBFieldValue of the type's getter family (objects: taken shared).
PBFieldValue PBFieldValueFromPBValue(PBValue value, std::int32_t type);
// Appends one singular value to an array of the type's array value type.
void PBArrayAddFieldValue(PBMutableArray& array, const PBFieldValue& value, std::int32_t type);
