// The descriptor of one field of a generated message, reading through its constant table row.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ProtocolBuffers2/PBData.h"
#include "ProtocolBuffers2/PBDescriptorTables.h"
#include "ProtocolBuffers2/PBEnumDescriptor.h"
#include "ProtocolBuffers2/PBString.h"

struct PBClass;

class PBFieldDescriptor final : public PBObject {
 public:
  // Prepares the accessor names, the default, the message class (message and group fields: a class
  // not registered is a programming error "Class %s not defined") and the enumeration (enum fields
  // by name: "Unable to find enum descriptor %s" when missing). `rootClass` is the generated file's
  // root class; no row carries field options, so it is not consulted.
  PBFieldDescriptor(const PBMessageFieldDescription* description, const PBClass* rootClass);

  // The row itself.
  const PBMessageFieldDescription* fieldDescription() const { return description_; }

  std::string name() const { return description_->name; }
  std::uint32_t number() const { return description_->number; }
  std::uint32_t hasIndex() const { return description_->hasIndex; }
  std::int32_t type() const { return description_->type; }
  std::uint64_t offset() const { return description_->offset; }
  // number << 3, or-ed with 2 for a packable field and with the type's wire type otherwise.
  std::uint32_t tag() const { return tag_; }

  bool isRequired() const { return (description_->flags & PBFieldFlagRequired) != 0; }
  bool isOptional() const { return (description_->flags & PBFieldFlagOptional) != 0; }
  bool isRepeated() const { return (description_->flags & PBFieldFlagRepeated) != 0; }
  bool isPackable() const { return (description_->flags & PBFieldFlagPackable) != 0; }
  bool hasDefaultValue() const { return (description_->flags & PBFieldFlagHasDefault) != 0; }
  bool isMessage() const { return PBTypeIsMessage(description_->type); }

  // "eventTimeMs", "setEventTimeMs:", "hasEventTimeMs", "setHasEventTimeMs:".
  const std::string& getSel() const { return getSel_; }
  const std::string& setSel() const { return setSel_; }
  const std::string& hasSel() const { return hasSel_; }
  const std::string& setHasSel() const { return setHasSel_; }

  // Message and group fields: the field's message class.
  const PBClass* msgClass() const { return msgClass_; }
  // Enum fields resolved by name: the enumeration; else null.
  const std::shared_ptr<PBEnumDescriptor>& enumDescriptor() const { return enumDescriptor_; }
  // Enum fields only (else a programming error): whether the enumeration declares the value.
  bool isValidEnumValue(std::int32_t value) const;
  // Enum fields: the validity function isValidEnumValue() asks; null for other fields.
  PBEnumValidationFunc enumValidationFunction() const {
    return enumDescriptor_ ? enumDescriptor_->enumVerifier() : enumVerifier_;
  }

  // Repeated fields: zero. Message and group fields raise NSInternalInconsistencyException. An
  // unset bytes default is the shared empty byte string, an unset string default the empty string.
  PBValue defaultValue() const;
  // The default as prepared from the row, for the storage functions' scalar reads: no checks.
  const PBValue& preparedDefaultValue() const { return defaultValue_; }
  // Singular bytes and string fields: the default as an object (the declared one, else the shared
  // empty byte string or string).
  PBObjectRef defaultObject() const;
  // The field's name in the text format ("eventTimeMs" → "event_time_ms"), or none.
  std::optional<std::string> textFormatName() const;

  std::string className() const override { return "PBFieldDescriptor"; }

 private:
  friend class PBDescriptor;  // attaches the message's compact text-format table

  const PBMessageFieldDescription* description_;
  std::uint32_t tag_;
  std::string getSel_;
  std::string setSel_;
  std::string hasSel_;
  std::string setHasSel_;
  PBValue defaultValue_;
  std::shared_ptr<PBData> defaultData_;      // owns the prepared bytes default
  std::shared_ptr<PBString> defaultString_;  // owns the prepared string default
  const PBClass* msgClass_ = nullptr;
  std::shared_ptr<PBEnumDescriptor> enumDescriptor_;
  PBEnumValidationFunc enumVerifier_ = nullptr;
  const std::uint8_t* extraTextFormatInfo_ = nullptr;
};

// The row's columns, for the rest of the runtime.
inline std::uint32_t PBFieldNumber(const PBFieldDescriptor& field) { return field.number(); }
inline std::uint32_t PBFieldHasIndex(const PBFieldDescriptor& field) { return field.hasIndex(); }
inline std::int32_t PBFieldType(const PBFieldDescriptor& field) { return field.type(); }
inline std::uint32_t PBFieldTag(const PBFieldDescriptor& field) { return field.tag(); }
