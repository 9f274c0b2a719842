/*
 * Keeps unknown fields in a std::map keyed by field number, so writing, sizing, text and equality
 * all walk them by ascending number. Parsing enters through mergeFromData or
 * mergeFromCodedInputStream, which read tags and pass each one to mergeFieldFrom. mergeFieldFrom
 * dispatches on the wire type into getFieldBuilder, which creates a field the first time its
 * number appears. copy() and mergeUnknownFields build fields through fieldWithContentsOfField or
 * mergeFromField, so neither shares a field object with its source.
 */
#include "ProtocolBuffers2/PBUnknownFieldSet.h"

#include "ProtocolBuffers2/PBCodedInputStream.h"
#include "ProtocolBuffers2/PBCodedOutputStream.h"
#include "ProtocolBuffers2/PBSupport.h"
#include "ProtocolBuffers2/PBUtilities.h"

PBUnknownFieldSet::PBUnknownFieldSet(const Fields& fields) {
  // Each field is rebuilt from its contents rather than stored, so the new set can change without
  // touching the given fields.
  for (const auto& [number, field] : fields) fields_[number] = PBMutableField::fieldWithContentsOfField(*field);
}

std::shared_ptr<PBUnknownFieldSet> PBUnknownFieldSet::copy() const {
  return std::make_shared<PBUnknownFieldSet>(fields_);
}

std::shared_ptr<PBField> PBUnknownFieldSet::getField(std::int32_t number) const {
  const auto it = fields_.find(number);
  return it == fields_.end() ? nullptr : it->second;
}

std::shared_ptr<PBArray> PBUnknownFieldSet::sortedFields() const {
  // No array is built for an empty set; the text format loop counts the null result as zero
  // fields.
  if (fields_.empty()) return nullptr;
  auto array = PBMutableArray::arrayWithValueType(PBArrayValueTypeObject, fields_.size());
  for (const auto& entry : fields_) array->addObject(entry.second);
  // The filled array, already in ascending number order from the map, is returned through copy().
  return array->copy();
}

std::vector<std::int32_t> PBUnknownFieldSet::getTags() const {
  std::vector<std::int32_t> tags;
  for (const auto& entry : fields_) tags.push_back(entry.first);
  return tags;
}

void PBUnknownFieldSet::checkFieldNumber(std::int32_t number) const {
  if (number == 0) PBRaise("NSInvalidArgumentException", "Zero is not a valid field number.");
}

void PBUnknownFieldSet::addField(std::shared_ptr<PBMutableField> field) {
  checkFieldNumber(field->number());
  const std::int32_t number = field->number();
  fields_[number] = std::move(field);
}

std::shared_ptr<PBMutableField> PBUnknownFieldSet::getFieldBuilder(std::int32_t number, bool create) {
  const auto it = fields_.find(number);
  if (it != fields_.end()) return it->second;
  if (!create) return nullptr;
  auto field = std::make_shared<PBMutableField>(number);
  // addField runs the number check, so asking to create field 0 raises instead of adding it.
  addField(field);
  return field;
}

void PBUnknownFieldSet::mergeField(const PBField& field) {
  checkFieldNumber(field.number());
  const auto it = fields_.find(field.number());
  if (it != fields_.end()) {
    it->second->mergeFromField(field);
  } else {
    // A new number gets a copy, so later merges into this set leave the caller's field unchanged.
    fields_[field.number()] = PBMutableField::fieldWithContentsOfField(field);
  }
}

void PBUnknownFieldSet::mergeUnknownFields(const PBUnknownFieldSet* other) {
  if (other == nullptr) return;
  if (other == this) {
    // Merging a set into itself doubles every field; copy first so the walk sees a fixed set.
    const auto snapshot = copy();
    for (const auto& entry : snapshot->fields_) mergeField(*entry.second);
    return;
  }
  // Each field of the other set is merged by number; numbers missing from it leave this set's
  // fields untouched.
  for (const auto& entry : other->fields_) mergeField(*entry.second);
}

void PBUnknownFieldSet::mergeVarintField(std::int32_t number, std::int32_t value) {
  checkFieldNumber(number);
  // Example: -1 becomes 0xFFFFFFFFFFFFFFFF, the same 64-bit value a negative int32 field carries
  // as a varint.
  getFieldBuilder(number, true)->addVarint(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}

void PBUnknownFieldSet::mergeMessageSetMessage(std::int32_t number, std::shared_ptr<PBData> data) {
  getFieldBuilder(number, true)->addLengthDelimited(std::move(data));
}

bool PBUnknownFieldSet::mergeFieldFrom(std::uint32_t tag, PBCodedInputStream& input) {
  // The low three bits are the wire type and the rest is the field number: tag 0x0A is field 1,
  // wire type 2, a length-delimited value.
  const auto number = static_cast<std::int32_t>(tag >> 3);
  switch (tag & 7) {
    case 0: {
      // The varint is read as a signed 64-bit value and stored with the same bits, so no value is
      // lost.
      const auto value = static_cast<std::uint64_t>(input.readInt64());
      getFieldBuilder(number, true)->addVarint(value);
      return true;
    }
    case 1: {
      const std::uint64_t value = input.readFixed64();
      getFieldBuilder(number, true)->addFixed64(value);
      return true;
    }
    case 2: {
      auto value = input.readData();
      getFieldBuilder(number, true)->addLengthDelimited(std::move(value));
      return true;
    }
    case 3: {
      auto group = std::make_shared<PBUnknownFieldSet>();
      // The group's fields are read into the new set before that set is added under `number`.
      input.readUnknownGroup(number, *group);
      getFieldBuilder(number, true)->addGroup(std::move(group));
      return true;
    }
    case 5: {
      const std::uint32_t value = input.readFixed32();
      getFieldBuilder(number, true)->addFixed32(value);
      return true;
    }
    default:  // 4: end of group; 6, 7: not a wire type
      return false;
  }
}

void PBUnknownFieldSet::mergeFromCodedInputStream(PBCodedInputStream& input) {
  while (true) {
    const std::int32_t tag = input.readTag();
    // Tag 0 marks the end of the input; a refused tag, such as an end-of-group, also stops the
    // loop and is left for the caller to check.
    if (tag == 0 || !mergeFieldFrom(static_cast<std::uint32_t>(tag), input)) return;
  }
}

void PBUnknownFieldSet::mergeFromData(std::shared_ptr<PBData> data) {
  PBCodedInputStream input(std::move(data));
  mergeFromCodedInputStream(input);
  // Requiring the last tag to be 0 rejects data that stopped on an end-of-group tag or an invalid
  // wire type before reaching its end.
  input.checkLastTagWas(0);
}

// Example: tag 0x0C (field 1, wire type 4) is not a field tag, while 0x0B (wire type 3, start
// group) is.
bool PBUnknownFieldSet::isFieldTag(std::int32_t tag) { return (tag & 7) != 4; }

void PBUnknownFieldSet::writeToCodedOutputStream(PBCodedOutputStream& output) const {
  for (const auto& entry : fields_) entry.second->writeToOutput(output);
}

std::uint64_t PBUnknownFieldSet::serializedSize() const {
  std::uint64_t size = 0;
  for (const auto& entry : fields_) size += entry.second->serializedSize();
  return size;
}

void PBUnknownFieldSet::writeAsMessageSetTo(PBCodedOutputStream& output) const {
  for (const auto& entry : fields_) entry.second->writeAsMessageSetExtensionToOutput(output);
}

std::uint64_t PBUnknownFieldSet::serializedSizeAsMessageSet() const {
  std::uint64_t size = 0;
  for (const auto& entry : fields_) size += entry.second->serializedSizeAsMessageSetExtension();
  return size;
}

std::shared_ptr<PBData> PBUnknownFieldSet::data() const {
  auto bytes = std::make_shared<platform::Bytes>(serializedSize());
  {
    // The stream lives in its own block, so it is gone before the bytes are moved into the
    // returned PBData.
    PBCodedOutputStream output(bytes);
    writeToCodedOutputStream(output);
  }
  return std::make_shared<PBData>(std::move(*bytes));
}

bool PBUnknownFieldSet::isEqual(const PBObject& other) const {
  if (this == &other) return true;
  const auto* set = dynamic_cast<const PBUnknownFieldSet*>(&other);
  if (set == nullptr || set->fields_.size() != fields_.size()) return false;
  // Both maps are sorted by number and have equal sizes, so stepping through them together pairs
  // entries by rank; any number or field mismatch ends the walk.
  for (auto a = fields_.begin(), b = set->fields_.begin(); a != fields_.end(); ++a, ++b) {
    if (a->first != b->first || !a->second->isEqual(*b->second)) return false;
  }
  return true;
}

std::string PBUnknownFieldSet::description() const {
  return PBStringWithFormat("<%s %s>: TextFormat: {\n", className().c_str(), PBAddressString(this).c_str()) +
         PBTextFormatForUnknownFieldSet(this, "  ").value_or("") + "}";
}

std::optional<std::string> PBTextFormatForUnknownFieldSet(const PBUnknownFieldSet* set, const std::string& indent) {
  if (set == nullptr) return std::nullopt;
  std::string text;
  const auto fields = set->sortedFields();
  for (std::uint64_t f = 0; f < PBArrayCount(fields.get()); ++f) {
    const auto& field = static_cast<const PBField&>(*fields->objectAtIndex(f));
    const int number = field.number();
    // Within a field, values print in list order: varints in decimal, fixed32 and fixed64 in
    // upper-case hexadecimal (255 as 0xFF), byte strings through AppendBufferAsString, and groups
    // as nested blocks.
    for (std::uint64_t i = 0; i < PBArrayCount(field.varintList()); ++i) {
      text += PBStringWithFormat("%s%d: %llu\n", indent.c_str(), number,
                                 static_cast<unsigned long long>(field.varintList()->uint64AtIndex(i)));
    }
    for (std::uint64_t i = 0; i < PBArrayCount(field.fixed32List()); ++i)
      text += PBStringWithFormat("%s%d: 0x%X\n", indent.c_str(), number, field.fixed32List()->uint32AtIndex(i));
    for (std::uint64_t i = 0; i < PBArrayCount(field.fixed64List()); ++i) {
      text += PBStringWithFormat("%s%d: 0x%llX\n", indent.c_str(), number,
                                 static_cast<unsigned long long>(field.fixed64List()->uint64AtIndex(i)));
    }
    for (std::uint64_t i = 0; i < PBArrayCount(field.lengthDelimitedList()); ++i) {
      text += PBStringWithFormat("%s%d: ", indent.c_str(), number);
      AppendBufferAsString(static_cast<const PBData&>(*field.lengthDelimitedList()->objectAtIndex(i)), text);
      text += "\n";
    }
    for (std::uint64_t i = 0; i < PBArrayCount(field.groupList()); ++i) {
      text += PBStringWithFormat("%s%d: {\n", indent.c_str(), number);
      const auto& group = static_cast<const PBUnknownFieldSet&>(*field.groupList()->objectAtIndex(i));
      // Each group level adds two blanks of indent; a group with no fields prints only its opening
      // and closing lines.
      text += PBTextFormatForUnknownFieldSet(&group, indent + "  ").value_or("");
      text += PBStringWithFormat("%s}\n", indent.c_str());
    }
  }
  return text;
}
