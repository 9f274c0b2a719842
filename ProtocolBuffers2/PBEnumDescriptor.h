// Descriptors of enumerations, built once per enumeration from its constant value table and never
// changed afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ProtocolBuffers2/PBArray.h"
#include "ProtocolBuffers2/PBDescriptorTables.h"

class PBEnumValueDescriptor final : public PBObject {
 public:
  // `enumName` followed directly by the row's short name is the value's full name.
  PBEnumValueDescriptor(const PBMessageEnumValueDescription* description, std::string_view enumName);

  // The full name, e.g. "PBFieldDescriptorProto_TypeTypeDouble"; none when the row has no name.
  const std::optional<std::string>& name() const { return name_; }
  std::int32_t number() const { return description_->number; }
  std::string className() const override { return "PBEnumValueDescriptor"; }

 private:
  const PBMessageEnumValueDescription* description_;
  std::optional<std::string> name_;
};

class PBEnumDescriptor final : public PBObject {
 public:
  // Use allocDescriptorForName.
  PBEnumDescriptor(std::string name, std::shared_ptr<PBArray> values, PBEnumValidationFunc enumVerifier,
                   const std::uint8_t* extraTextFormatInfo);

  // A descriptor of the value rows, in table order; the compact text-format table is kept, not copied.
  static std::shared_ptr<PBEnumDescriptor> allocDescriptorForName(std::string_view name,
                                                                  const PBMessageEnumValueDescription* values,
                                                                  std::uint64_t valueCount,
                                                                  PBEnumValidationFunc enumVerifier,
                                                                  const std::uint8_t* extraTextFormatInfo = nullptr);
  // The descriptor of the enumeration whose holder class "<name>EnumDescriptor" is registered, or null.
  static std::shared_ptr<PBEnumDescriptor> descriptorForName(std::string_view name);

  const std::string& name() const { return name_; }
  // PBEnumValueDescriptor objects in table order.
  const std::shared_ptr<PBArray>& values() const { return values_; }
  PBEnumValidationFunc enumVerifier() const { return enumVerifier_; }

  // The first value in table order with that number, or with that full name; else null.
  std::shared_ptr<PBEnumValueDescriptor> enumValueWithNumber(std::int32_t number) const;
  std::shared_ptr<PBEnumValueDescriptor> enumValueWithName(std::string_view name) const;
  // "TypeDouble" prints as "TYPE_DOUBLE" unless the compact table says otherwise; none when no
  // value has the number or the first that has it has no name.
  std::optional<std::string> textFormatNameForEnumValue(std::int32_t number) const;

  std::string className() const override { return "PBEnumDescriptor"; }

 private:
  const PBEnumValueDescriptor& valueAt(std::uint64_t index) const;

  std::string name_;
  std::shared_ptr<PBArray> values_;
  PBEnumValidationFunc enumVerifier_;
  const std::uint8_t* extraTextFormatInfo_;
};

// The base of the generated holder classes "<Enumeration>EnumDescriptor". Each holder hides
// enumDescriptor() with its own enumeration's; the base answers an empty descriptor.
class PBGeneratedEnumDescriptor {
 public:
  static std::shared_ptr<PBEnumDescriptor> enumDescriptor();
};
