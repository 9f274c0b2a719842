/*
 * Builds and queries enumeration descriptors. allocDescriptorForName wraps each value row in a
 * PBEnumValueDescriptor whose full name is the enumeration name followed by the row's short name,
 * then freezes the list. descriptorForName finds an enumeration's descriptor through its
 * registered holder class. The lookups scan the values in table order and stop at the first match.
 * textFormatNameForEnumValue strips the enumeration prefix, asks the compact table for a name and
 * otherwise falls back to upper case with underscores.
 */
#include "ProtocolBuffers2/PBEnumDescriptor.h"

#include "ProtocolBuffers2/PBClass.h"
#include "ProtocolBuffers2/PBTextFormatName.h"

PBEnumValueDescriptor::PBEnumValueDescriptor(const PBMessageEnumValueDescription* description,
                                             std::string_view enumName)
    : description_(description) {
  // A row without a name leaves name_ empty, so enumValueWithName never matches that row.
  if (description_->name != nullptr) name_ = std::string(enumName) + description_->name;
}

PBEnumDescriptor::PBEnumDescriptor(std::string name, std::shared_ptr<PBArray> values,
                                   PBEnumValidationFunc enumVerifier, const std::uint8_t* extraTextFormatInfo)
    : name_(std::move(name)),
      values_(std::move(values)),
      enumVerifier_(enumVerifier),
      extraTextFormatInfo_(extraTextFormatInfo) {}

std::shared_ptr<PBEnumDescriptor> PBEnumDescriptor::allocDescriptorForName(std::string_view name,
                                                                           const PBMessageEnumValueDescription* values,
                                                                           std::uint64_t valueCount,
                                                                           PBEnumValidationFunc enumVerifier,
                                                                           const std::uint8_t* extraTextFormatInfo) {
  // Unlike the message descriptor's lists, a zero count still yields an empty array rather than
  // null.
  auto array = PBMutableArray::arrayWithValueType(PBArrayValueTypeObject, valueCount);
  for (std::uint64_t i = 0; i < valueCount; ++i) array->addObject(std::make_shared<PBEnumValueDescriptor>(&values[i], name));
  return std::make_shared<PBEnumDescriptor>(std::string(name), array->copy(), enumVerifier, extraTextFormatInfo);
}

std::shared_ptr<PBEnumDescriptor> PBEnumDescriptor::descriptorForName(std::string_view name) {
  // For example, the name "Color" looks up the class "ColorEnumDescriptor". An unregistered class,
  // or one without enumDescriptor, gives null.
  const PBClass* holder = PBClassNamed(std::string(name) + "EnumDescriptor");
  if (holder == nullptr || holder->enumDescriptor == nullptr) return nullptr;
  return holder->enumDescriptor();
}

const PBEnumValueDescriptor& PBEnumDescriptor::valueAt(std::uint64_t index) const {
  // values_ holds only PBEnumValueDescriptor objects, as built by allocDescriptorForName, so the
  // cast holds.
  return static_cast<const PBEnumValueDescriptor&>(*values_->objectAtIndex(index));
}

std::shared_ptr<PBEnumValueDescriptor> PBEnumDescriptor::enumValueWithNumber(std::int32_t number) const {
  for (std::uint64_t i = 0; i < PBArrayCount(values_.get()); ++i) {
    if (valueAt(i).number() == number) return std::static_pointer_cast<PBEnumValueDescriptor>(values_->objectAtIndex(i));
  }
  return nullptr;
}

std::shared_ptr<PBEnumValueDescriptor> PBEnumDescriptor::enumValueWithName(std::string_view name) const {
  for (std::uint64_t i = 0; i < PBArrayCount(values_.get()); ++i) {
    if (valueAt(i).name() == name) return std::static_pointer_cast<PBEnumValueDescriptor>(values_->objectAtIndex(i));
  }
  return nullptr;
}

std::optional<std::string> PBEnumDescriptor::textFormatNameForEnumValue(std::int32_t number) const {
  for (std::uint64_t i = 0; i < PBArrayCount(values_.get()); ++i) {
    const PBEnumValueDescriptor& value = valueAt(i);
    if (value.number() != number) continue;
    // The first value with the number decides the result; if it is unnamed, later values with the
    // same number are not tried.
    if (!value.name()) return std::nullopt;
    const std::string& fullName = *value.name();
    // For example, the full name "ColorRed" under the enumeration "Color" leaves "Red". A full
    // name shorter than the enumeration name gives an empty short name.
    const std::string shortName = fullName.size() >= name_.size() ? fullName.substr(name_.size()) : std::string();
    // The row index i selects the entry in the compact table, and a decoded name takes precedence
    // over the derived one.
    if (auto decoded = PBDecodeTextFormatName(extraTextFormatInfo_, static_cast<std::int32_t>(i), shortName)) {
      return decoded;
    }
    // Words split at capitals and upper-cased: "TypeDouble" → "TYPE_DOUBLE".
    std::string result;
    // Every capital after the first character starts a new word, so "Red" gives "RED" and
    // "HTTPCode" gives "H_T_T_P_CODE". Digits and other characters pass through unchanged.
    for (std::size_t k = 0; k < shortName.size(); ++k) {
      const char c = shortName[k];
      if (k > 0 && c >= 'A' && c <= 'Z') result += '_';
      result += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return result;
  }
  // No value has the number.
  return std::nullopt;
}

std::shared_ptr<PBEnumDescriptor> PBGeneratedEnumDescriptor::enumDescriptor() {
  // Never destroyed, like the generated descriptors.
  static const auto* empty = new std::shared_ptr<PBEnumDescriptor>(std::make_shared<PBEnumDescriptor>(
      std::string(), PBArray::arrayWithValueType(PBArrayValueTypeObject), nullptr, nullptr));
  return *empty;
}
