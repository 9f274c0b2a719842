/*
 * Renders a generated message as protocol buffer text. Fields appear in number order, with the
 * in-use extensions of each extension range spliced in where the range falls. Nested messages go
 * in braces, indented two more spaces, and unknown fields follow under a marker line.
 * AppendTextFormatForMessage drives the walk: appendField prints one declared field and
 * AppendTextFormatForMessageExtensionRange prints one range's extensions. Both use appendScalar
 * for plain values and appendChild for messages, which recurses back into
 * AppendTextFormatForMessage. Fields without a text-format name are printed by number, with their
 * proto name as a comment.
 */
#include "ProtocolBuffers2/PBTextFormat.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>

#include "ProtocolBuffers2/PBExtensionField.h"
#include "ProtocolBuffers2/PBUnknownFieldSet.h"
#include "ProtocolBuffers2/PBUtilities.h"

namespace {

// "%.*g" without the locale: std::to_chars in the general form with the same precision.
void appendFloating(double value, int precision, std::string& output) {
  char buffer[64];
  // appendScalar passes precision 6 for float and 15 for double. The general-form text at these
  // precisions fits easily in 64 bytes.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
  output.append(buffer, result.ptr);
}

template <class T>
void appendInteger(T value, std::string& output) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  output.append(buffer, result.ptr);
}

// One value of any type but message, group and enum, as the text format prints it.
void appendScalar(PBValue value, std::int32_t type, std::string& output) {
  switch (type) {
    // Enums reach this line only from extensions, which always print the number. appendField
    // prints the enums of declared fields itself.
    case PBTypeInt32: case PBTypeSInt32: case PBTypeSFixed32: case PBTypeEnum: appendInteger(value.valueInt32, output); break;
    case PBTypeInt64: case PBTypeSInt64: case PBTypeSFixed64: appendInteger(value.valueInt64, output); break;
    case PBTypeUInt32: case PBTypeFixed32: appendInteger(value.valueUInt32, output); break;
    case PBTypeUInt64: case PBTypeFixed64: appendInteger(value.valueUInt64, output); break;
    case PBTypeBool: output += value.valueBool ? "true" : "false"; break;
    case PBTypeFloat: appendFloating(static_cast<double>(value.valueFloat), 6, output); break;
    case PBTypeDouble: appendFloating(value.valueDouble, 15, output); break;
    // Data and string read valueObject, so the caller must pass a non-null object of the matching
    // class.
    case PBTypeData: AppendBufferAsString(static_cast<const PBData&>(*value.valueObject), output); break;
    case PBTypeString: AppendStringEscaped(static_cast<const PBString&>(*value.valueObject).value(), output); break;
    default: break;
  }
}

// A singular field's value through the storage getters.
PBValue singularValue(const PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  PBValue value = PBValueZero();
  switch (field.type()) {
    case PBTypeBool: value.valueBool = PBGetBoolIvarWithField(message, field); break;
    case PBTypeInt32: case PBTypeSInt32: case PBTypeSFixed32: case PBTypeEnum:
      value.valueInt32 = PBGetInt32IvarWithField(message, field);
      break;
    case PBTypeUInt32: case PBTypeFixed32: value.valueUInt32 = PBGetUInt32IvarWithField(message, field); break;
    case PBTypeInt64: case PBTypeSInt64: case PBTypeSFixed64: value.valueInt64 = PBGetInt64IvarWithField(message, field); break;
    case PBTypeUInt64: case PBTypeFixed64: value.valueUInt64 = PBGetUInt64IvarWithField(message, field); break;
    case PBTypeFloat: value.valueFloat = PBGetFloatIvarWithField(message, field); break;
    case PBTypeDouble: value.valueDouble = PBGetDoubleIvarWithField(message, field); break;
    // Object types take a raw pointer from the getter's result, which never creates a value for an
    // unset field.
    default: value.valueObject = PBGetObjectIvarWithFieldNoAutocreate(message, field).get(); break;
  }
  return value;
}

void appendChild(const PBGeneratedMessage& child, std::string& comment, std::string& output, const std::string& indent) {
  // Any name comment rides on the opening brace line. Clearing it afterwards keeps later elements
  // of a repeated field from repeating it.
  output += "{" + comment + "\n";
  AppendTextFormatForMessage(child, output, indent + "  ");
  output += indent + "}";
  comment.clear();
}

void appendField(const PBGeneratedMessage& message, const PBFieldDescriptor& field, std::string& output,
                 const std::string& indent) {
  const PBArray* array = nullptr;
  std::uint64_t count = 0;
  if (field.isRepeated()) {
    // Read without making an empty array: an unset repeated field has no values to print.
    array = static_cast<const PBArray*>(PBGetObjectIvarWithFieldNoAutocreate(message, field).get());
    count = array != nullptr ? array->count() : 0;
  } else {
    // A singular field counts only when the message has storage and the field's has-bit is set, so
    // unset fields print nothing.
    count = message.messageStorage() != nullptr && PBGetHasIvar(message, field.hasIndex()) ? 1 : 0;
  }
  if (count == 0) return;
  std::string name = field.textFormatName().value_or("");
  std::string comment, note;
  // Without a text-format name, the field prints by number. A single value carries the proto name
  // as a trailing comment, while several values get it once on a line of its own. E.g. field 7
  // named foo with three values prints "# foo", then three "7: …" lines.
  if (name.empty()) {
    name = std::to_string(field.number());
    if (count == 1) {
      comment = "  # " + field.name();
    } else {
      output += indent + "# " + field.name() + "\n";
    }
  }
  const std::int32_t type = field.type();
  const bool isMessage = PBTypeIsMessage(type);
  for (std::uint64_t i = 0; i < count; ++i) {
    // Message values take no colon, giving "name {" rather than "name: value".
    output += indent + name + (isMessage ? "" : ":") + " ";
    const PBValue value = array != nullptr ? PBArrayValueAtIndex(*array, i) : singularValue(message, field);
    if (isMessage) {
      appendChild(static_cast<const PBGeneratedMessage&>(*value.valueObject), comment, output, indent);
    } else if (type == PBTypeEnum) {
      // A name is printed when the enum descriptor supplies one. Otherwise the number is printed
      // and a note says which names are missing; the note is added after a bare "  #" when no name
      // comment is already present.
      const auto& enumeration = field.enumDescriptor();
      std::optional<std::string> valueName;
      if (enumeration == nullptr) {
        note = " EnumDescriptors not generated";
      } else if (!(valueName = enumeration->textFormatNameForEnumValue(value.valueInt32))) {
        note = " EnumValueDescriptor names not generated";
      }
      if (valueName) {
        output += *valueName;
      } else {
        appendInteger(value.valueInt32, output);
      }
      if (!note.empty() && comment.empty()) comment = "  #";
    } else {
      appendScalar(value, type, output);
    }
    // The trailing name comment and any enum note end each value line.
    output += comment + note + "\n";
  }
}

}  // namespace

void AppendTextFormatForMessageExtensionRange(const PBGeneratedMessage& message,
                                              const std::vector<std::shared_ptr<PBExtensionField>>& extensions,
                                              const PBExtensionRange& range, std::string& output,
                                              const std::string& indent) {
  // The loop relies on the extensions being in ascending field number. It skips those below the
  // range and stops at the first one at or past its end, which belongs to a later range.
  for (const auto& extension : extensions) {
    const auto number = static_cast<std::uint32_t>(extension->fieldNumber());
    if (number < range.start()) continue;
    if (number >= range.end()) break;
    const PBFieldValue value = message.getExistingExtension(*extension);
    const std::int32_t type = extension->extensionDescription()->type;
    const PBArray* array = nullptr;
    // A singular extension has exactly one value; for a repeated one, the count is taken from its
    // array.
    std::uint64_t count = 1;
    if (extension->isRepeated()) {
      array = std::get<std::shared_ptr<PBMutableArray>>(value).get();
      count = array->count();
    }
    std::string comment;
    // Extensions always print by number. The bracketed singleton name goes on the value line for a
    // single value, or on a line before several, as with unnamed fields.
    if (count == 1) {
      comment = "  # [" + extension->descriptor().singletonName() + "]";
    } else {
      output += indent + "# [" + extension->descriptor().singletonName() + "]\n";
    }
    const bool isMessage = PBTypeIsMessage(type);
    for (std::uint64_t i = 0; i < count; ++i) {
      output += indent + std::to_string(number) + (isMessage ? "" : ":") + " ";
      const PBValue element =
          array != nullptr ? PBArrayValueAtIndex(*array, i) : PBValueFromObjectAndType(value, type, false);
      if (isMessage) {
        appendChild(static_cast<const PBGeneratedMessage&>(*element.valueObject), comment, output, indent);
      } else {
        appendScalar(element, type, output);
      }
      output += comment + "\n";
    }
  }
}

void AppendTextFormatForMessage(const PBGeneratedMessage& message, std::string& output, const std::string& indent) {
  const PBDescriptor& descriptor = message.messageDescriptor();
  const auto& fields = descriptor.fieldList();
  const auto& ranges = descriptor.rangeList();
  const auto extensions = message.sortedExtensionsInUse();
  std::size_t f = 0, r = 0;
  // Merges fields and ranges by number, assuming both lists ascend. A range is printed before the
  // first field whose number reaches its start, and any ranges left over follow the last field.
  // E.g. fields 1, 5 and 10 with a range starting at 3 print as 1, the range, 5, 10.
  while (f < fields.size() || r < ranges.size()) {
    if (f == fields.size() || (r < ranges.size() && fields[f]->number() >= ranges[r]->start())) {
      AppendTextFormatForMessageExtensionRange(message, extensions, *ranges[r++], output, indent);
    } else {
      appendField(message, *fields[f++], output, indent);
    }
  }
  // Unknown fields come after everything else and get the marker line only when they produce text.
  const auto unknown = PBTextFormatForUnknownFieldSet(message.unknownFields().get(), indent);
  if (unknown && !unknown->empty()) output += indent + "# --- Unknown fields ---\n" + *unknown;
}

std::optional<std::string> PBTextFormatForMessage(const PBGeneratedMessage* message, const std::string& indent) {
  // A null message gives no result at all, rather than an empty string.
  if (message == nullptr) return std::nullopt;
  std::string output;
  AppendTextFormatForMessage(*message, output, indent);
  return output;
}
