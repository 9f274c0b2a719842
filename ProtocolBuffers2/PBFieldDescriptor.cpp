/*
 * Builds the run-time view of one generated message field from its constant row. It precomputes
 * the tag, the accessor selector names, any bytes or string default object and the enum check, and
 * it derives the field's text-format name. Message fields resolve their class and return early, so
 * defaults and enum checks are never set up for them. defaultData_ and defaultString_ own the
 * default objects that defaultValue_ points at, and the getters fall back to shared empty objects
 * when no default was declared.
 */
#include "ProtocolBuffers2/PBFieldDescriptor.h"

#include "ProtocolBuffers2/PBClass.h"
#include "ProtocolBuffers2/PBSupport.h"
#include "ProtocolBuffers2/PBTextFormatName.h"
#include "ProtocolBuffers2/PBUtilities.h"
#include "ProtocolBuffers2/PBWireFormat.h"
#include "platform/base/assert.h"

namespace {

// The name with its first character upper-cased (ASCII, one byte).
std::string capitalized(const char* name) {
  std::string text(name);
  // Changes only an ASCII lower-case first letter, so "count" becomes "Count" and "_x" stays "_x".
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

bool endsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// The tag joins the field number and the wire type. A packable field gets the length-delimited
// wire type. The class argument is unused.
PBFieldDescriptor::PBFieldDescriptor(const PBMessageFieldDescription* description, const PBClass*)
    : description_(description),
      tag_(PBWireFormatMakeTag(description->number,
                               PBWireFormatForType(description->type, (description->flags & PBFieldFlagPackable) != 0))),
      defaultValue_(PBValueZero()) {
  // For the name "count" this gives "count", "setCount:", "hasCount" and "setHasCount:".
  const std::string upper = capitalized(description_->name);
  getSel_ = description_->name;
  setSel_ = "set" + upper + ":";
  hasSel_ = "has" + upper;
  setHasSel_ = "setHas" + upper + ":";

  const std::int32_t fieldType = description_->type;
  // A message or group field needs a registered class. It returns right away, keeping the zero
  // default and skipping the enum setup.
  if (PBTypeIsMessage(fieldType)) {
    const char* className = description_->classOrEnum.className;
    msgClass_ = className ? PBClassNamed(className) : nullptr;
    PLATFORM_ASSERT(msgClass_ != nullptr, PBStringWithFormat("Class %s not defined", className ? className : "(null)"));
    return;
  }
  // Repeated fields keep the zero default.
  if (!isRepeated()) {
    defaultValue_ = description_->defaultValue;
    if (fieldType == PBTypeData) {
      if (const std::uint8_t* table = description_->defaultValue.valueDataTable) {
        // A big-endian 32-bit length, then the bytes.
        const std::uint32_t length = std::uint32_t{table[0]} << 24 | std::uint32_t{table[1]} << 16 |
                                     std::uint32_t{table[2]} << 8 | std::uint32_t{table[3]};
        defaultData_ = std::make_shared<PBData>(platform::Bytes(table + 4, table + 4 + length));
      }
      // Stays null when the row has no bytes table. defaultValue() then substitutes the shared
      // empty data.
      defaultValue_.valueData = defaultData_.get();
    } else if (fieldType == PBTypeString) {
      if (const char* text = description_->defaultValue.valueStringTable) defaultString_ = std::make_shared<PBString>(text);
      defaultValue_.valueString = defaultString_.get();
    }
  }
  // An enum field gets its check either from a descriptor found by name, which must exist, or from
  // a verifier function stored directly in the row.
  if (PBTypeIsEnum(fieldType)) {
    if (description_->flags & PBFieldFlagEnumByName) {
      const char* enumName = description_->classOrEnum.enumName;
      if (enumName) enumDescriptor_ = PBEnumDescriptor::descriptorForName(enumName);
      PLATFORM_ASSERT(enumDescriptor_ != nullptr,
                      PBStringWithFormat("Unable to find enum descriptor %s", enumName ? enumName : "(null)"));
    } else {
      enumVerifier_ = description_->classOrEnum.enumVerifier;
    }
  }
}

bool PBFieldDescriptor::isValidEnumValue(std::int32_t value) const {
  PLATFORM_ASSERT(description_->type == PBTypeEnum, "Field Must be of type PBTypeEnum");
  // A descriptor's verifier takes precedence over the row's own function.
  const PBEnumValidationFunc verifier = enumDescriptor_ ? enumDescriptor_->enumVerifier() : enumVerifier_;
  PLATFORM_ASSERT(verifier != nullptr, "Enum field without a validity function");
  return verifier(value);
}

PBValue PBFieldDescriptor::defaultValue() const {
  if (isRepeated()) return PBValueZero();
  if (isMessage()) PBRaise("NSInternalInconsistencyException", "-defaultValue called for a message field");
  PBValue value = defaultValue_;
  // A missing bytes or string default is reported as the shared empty object, never as null.
  if (description_->type == PBTypeData && value.valueData == nullptr) value.valueData = PBEmptyNSData().get();
  if (description_->type == PBTypeString && value.valueString == nullptr) value.valueString = PBEmptyString().get();
  return value;
}

PBObjectRef PBFieldDescriptor::defaultObject() const {
  if (description_->type == PBTypeData) return defaultData_ ? PBObjectRef(defaultData_) : PBObjectRef(PBEmptyNSData());
  if (description_->type == PBTypeString)
    return defaultString_ ? PBObjectRef(defaultString_) : PBObjectRef(PBEmptyString());
  // Types other than bytes and strings have no default object.
  return nullptr;
}

std::optional<std::string> PBFieldDescriptor::textFormatName() const {
  if (description_->flags & PBFieldFlagCustomTextName) {
    // A field flagged with a custom name is decoded from extraTextFormatInfo_ using its number and
    // name, and none of the rules below apply.
    return PBDecodeTextFormatName(extraTextFormatInfo_, static_cast<std::int32_t>(description_->number),
                                  std::string_view(description_->name));
  }
  std::string name = description_->name;
  // Drops "Array" only on repeated fields, so "tagsArray" becomes "tags". After that, "_p" is
  // dropped from any field, so "class_p" becomes "class".
  if (isRepeated() && endsWith(name, "Array")) name.resize(name.size() - 5);
  if (endsWith(name, "_p")) name.resize(name.size() - 2);
  // A group name keeps its capitals and only has its first letter upper-cased, so "result" becomes
  // "Result".
  if (description_->type == PBTypeGroup) {
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
  }
  // Later capitals become "_" and the lower-case letter: "eventTimeMs" → "event_time_ms".
  std::string result;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // The first character never gets an underscore. Each later capital does, so "iOSVersion"
    // becomes "i_o_s_version".
    if (i > 0 && c >= 'A' && c <= 'Z') {
      result += '_';
      result += static_cast<char>(c - 'A' + 'a');
    } else {
      result += c;
    }
  }
  return result;
}
