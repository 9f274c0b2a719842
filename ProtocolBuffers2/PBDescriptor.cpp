#include "ProtocolBuffers2/PBDescriptor.h"

#include "ProtocolBuffers2/PBSupport.h"
#include "platform/base/assert.h"

PBDescriptor::PBDescriptor(const PBClass* messageClass, std::shared_ptr<PBArray> fields,
                           std::shared_ptr<PBArray> enums, std::shared_ptr<PBArray> extensionRanges,
                           std::uint64_t storageSize, bool wireFormat)
    : messageClass_(messageClass),
      fields_(std::move(fields)),
      enums_(std::move(enums)),
      storageSize_(storageSize),
      wireFormat_(wireFormat),
      extensionRanges_(std::move(extensionRanges)) {}

std::shared_ptr<PBDescriptor> PBDescriptor::allocDescriptorForClass(
    const PBClass* messageClass, const PBClass* rootClass, const PBMessageFieldDescription* fields,
    std::uint64_t fieldCount, const PBMessageEnumDescription* enums, std::uint64_t enumCount,
    const PBMessageExtensionRangeDescription* ranges, std::uint64_t rangeCount, std::uint64_t storageSize,
    bool wireFormat, const std::uint8_t* extraTextFormatInfo) {
  std::shared_ptr<PBMutableArray> fieldList;
  if (fieldCount != 0) {
    fieldList = PBMutableArray::arrayWithValueType(PBArrayValueTypeObject, fieldCount);
    for (std::uint64_t i = 0; i < fieldCount; ++i) {
      auto field = std::make_shared<PBFieldDescriptor>(&fields[i], rootClass);
      // Attached before anyone can see the descriptor, which is immutable from then on.
      if (extraTextFormatInfo != nullptr && (fields[i].flags & PBFieldFlagCustomTextName))
        field->extraTextFormatInfo_ = extraTextFormatInfo;
      fieldList->addObject(std::move(field));
    }
  }
  std::shared_ptr<PBMutableArray> enumList;
  if (enumCount != 0) {
    enumList = PBMutableArray::arrayWithValueType(PBArrayValueTypeObject, enumCount);
    for (std::uint64_t i = 0; i < enumCount; ++i) {
      const char* enumName = enums[i].enumName;
      auto descriptor = enumName ? PBEnumDescriptor::descriptorForName(enumName) : nullptr;
      PLATFORM_ASSERT(descriptor != nullptr,
                      PBStringWithFormat("Unable to find enum descriptor %s", enumName ? enumName : "(null)"));
      enumList->addObject(std::move(descriptor));
    }
  }
  std::shared_ptr<PBMutableArray> rangeList;
  if (rangeCount != 0) {
    rangeList = PBMutableArray::arrayWithValueType(PBArrayValueTypeObject, rangeCount);
    for (std::uint64_t i = 0; i < rangeCount; ++i) rangeList->addObject(std::make_shared<PBExtensionRange>(&ranges[i]));
  }
  auto immutable = [](const std::shared_ptr<PBMutableArray>& list) { return list ? list->copy() : nullptr; };
  return std::make_shared<PBDescriptor>(messageClass, immutable(fieldList), immutable(enumList), immutable(rangeList),
                                        storageSize, wireFormat);
}

std::string PBDescriptor::name() const { return messageClass_ && messageClass_->name ? messageClass_->name : ""; }

std::shared_ptr<PBFieldDescriptor> PBDescriptor::fieldWithNumber(std::uint32_t fieldNumber) const {
  for (std::uint64_t i = 0; i < PBArrayCount(fields_.get()); ++i) {
    auto field = std::static_pointer_cast<PBFieldDescriptor>(fields_->objectAtIndex(i));
    if (field->number() == fieldNumber) return field;
  }
  return nullptr;
}

std::shared_ptr<PBFieldDescriptor> PBDescriptor::fieldWithName(std::string_view name) const {
  for (std::uint64_t i = 0; i < PBArrayCount(fields_.get()); ++i) {
    auto field = std::static_pointer_cast<PBFieldDescriptor>(fields_->objectAtIndex(i));
    if (name == field->fieldDescription()->name) return field;
  }
  return nullptr;
}

std::shared_ptr<PBEnumDescriptor> PBDescriptor::enumWithName(std::string_view name) const {
  for (std::uint64_t i = 0; i < PBArrayCount(enums_.get()); ++i) {
    auto descriptor = std::static_pointer_cast<PBEnumDescriptor>(enums_->objectAtIndex(i));
    if (descriptor->name() == name) return descriptor;
  }
  return nullptr;
}

PBObjectRef PBDescriptor::extensionWithNumber(std::uint32_t) const { return nullptr; }

PBObjectRef PBDescriptor::extensionWithName(std::string_view) const { return nullptr; }

std::shared_ptr<PBDescriptor> PBDescriptor::copy() const {
  return std::static_pointer_cast<PBDescriptor>(std::const_pointer_cast<PBObject>(shared_from_this()));
}
