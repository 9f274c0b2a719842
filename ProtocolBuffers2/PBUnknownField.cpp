/*
 * Holds the values of one unknown field number and writes them back out. PBField keeps five lists,
 * and each exists only once values of its kind have been added or merged, so a null list and an
 * empty one both mean no values. Every reader counts lists through PBArrayCount so that both cases
 * act alike. Writing, sizing, the description and equality all visit the lists in one order:
 * varint, fixed32, fixed64, length-delimited, group. Merging appends list contents and copies
 * groups instead of sharing them.
 */
#include "ProtocolBuffers2/PBUnknownField.h"

#include <vector>

#include "ProtocolBuffers2/PBCodedOutputStream.h"
#include "ProtocolBuffers2/PBSupport.h"
#include "ProtocolBuffers2/PBUnknownFieldSet.h"
#include "ProtocolBuffers2/PBWireSizes.h"

namespace {

// A missing list counts as equal to a missing or empty one.
bool listsEqual(const PBArray* a, const PBArray* b) {
  // Example: a null list against an empty one gives counts 0 and 0, so they are equal; against a
  // one-value list it gives 0 and 1, so they are unequal. Elements are compared only when both
  // lists have values.
  if (PBArrayCount(a) == 0 || PBArrayCount(b) == 0) return PBArrayCount(a) == PBArrayCount(b);
  return a->isEqual(*b);
}

std::uint64_t listHash(const PBArray* list) { return list ? list->hash() : 0; }

const PBUnknownFieldSet& groupAt(const PBArray& groups, std::uint64_t index) {
  return static_cast<const PBUnknownFieldSet&>(*groups.objectAtIndex(index));
}

// A mutable copy of a group list whose sets are copies too.
std::shared_ptr<PBMutableArray> copyGroups(const PBArray& groups) {
  auto copy = PBMutableArray::arrayWithValueType(PBArrayValueTypeObject, groups.count());
  // Each set is copied through its own copy(), so the new list shares no set with `groups`.
  for (std::uint64_t i = 0; i < groups.count(); ++i) copy->addObject(groupAt(groups, i).copy());
  return copy;
}

}  // namespace

// ---- PBField ----

void PBField::writeToOutput(PBCodedOutputStream& output) const {
  // A list is written only when it holds values, so a kind with no values adds no bytes.
  if (PBArrayCount(varintList())) output.writeUInt64s(number_, *varintList(), 0);
  if (PBArrayCount(fixed32List())) output.writeFixed32s(number_, *fixed32List(), 0);
  if (PBArrayCount(fixed64List())) output.writeFixed64s(number_, *fixed64List(), 0);
  if (PBArrayCount(lengthDelimitedList())) output.writeDatas(number_, *lengthDelimitedList());
  if (PBArrayCount(groupList())) output.writeUnknownGroups(number_, *groupList());
}

std::uint64_t PBField::serializedSize() const {
  std::uint64_t size = 0;
  // The tag is sized once because every value carries the same field number.
  const std::uint64_t tagSize = PBComputeTagSize(number_);
  for (std::uint64_t i = 0; i < PBArrayCount(varintList()); ++i)
    size += tagSize + PBComputeUInt64SizeNoTag(varintList()->uint64AtIndex(i));
  // Fixed values have a set width, so these lists are sized by count: three fixed32 values under a
  // one-byte tag take 3 × (1 + 4) = 15 bytes.
  size += PBArrayCount(fixed32List()) * (tagSize + 4);
  size += PBArrayCount(fixed64List()) * (tagSize + 8);
  for (std::uint64_t i = 0; i < PBArrayCount(lengthDelimitedList()); ++i)
    size += PBComputeDataSize(number_, static_cast<const PBData&>(*lengthDelimitedList()->objectAtIndex(i)));
  for (std::uint64_t i = 0; i < PBArrayCount(groupList()); ++i)
    size += PBComputeUnknownGroupSize(number_, groupAt(*groupList(), i));
  return size;
}

void PBField::writeAsMessageSetExtensionToOutput(PBCodedOutputStream& output) const {
  // Only length-delimited values take part; varint, fixed and group values are left out of the
  // message-set form.
  for (std::uint64_t i = 0; i < PBArrayCount(lengthDelimitedList()); ++i)
    output.writeRawMessageSetExtension(number_, static_cast<const PBData&>(*lengthDelimitedList()->objectAtIndex(i)));
}

std::uint64_t PBField::serializedSizeAsMessageSetExtension() const {
  std::uint64_t size = 0;
  for (std::uint64_t i = 0; i < PBArrayCount(lengthDelimitedList()); ++i) {
    size += PBComputeRawMessageSetExtensionSize(number_,
                                                static_cast<const PBData&>(*lengthDelimitedList()->objectAtIndex(i)));
  }
  return size;
}

bool PBField::isEqual(const PBObject& other) const {
  if (this == &other) return true;
  const auto* field = dynamic_cast<const PBField*>(&other);
  if (field == nullptr) return false;
  // Lists are compared kind by kind, so the same numbers filed under different kinds make the
  // fields unequal.
  return listsEqual(varintList(), field->varintList()) && listsEqual(fixed32List(), field->fixed32List()) &&
         listsEqual(fixed64List(), field->fixed64List()) &&
         listsEqual(lengthDelimitedList(), field->lengthDelimitedList()) &&
         listsEqual(groupList(), field->groupList());
}

std::uint64_t PBField::hash() const {
  std::uint64_t hash = listHash(varintList());
  // Combines the list hashes in list order with multiplier 31, so moving values from one list to
  // another usually changes the hash.
  hash = hash * 31 + listHash(fixed32List());
  hash = hash * 31 + listHash(fixed64List());
  hash = hash * 31 + listHash(lengthDelimitedList());
  return hash * 31 + listHash(groupList());
}

std::string PBField::description() const {
  std::string text = PBStringWithFormat("<%s %s>: Field: %d {\n", className().c_str(), PBAddressString(this).c_str(),
                                        number_);
  // Each value goes on its own tab-indented line; byte strings and groups print their own
  // description inside the braces.
  for (std::uint64_t i = 0; i < PBArrayCount(varintList()); ++i)
    text += PBStringWithFormat("\t%llu\n", static_cast<unsigned long long>(varintList()->uint64AtIndex(i)));
  for (std::uint64_t i = 0; i < PBArrayCount(fixed32List()); ++i)
    text += PBStringWithFormat("\t%u\n", fixed32List()->uint32AtIndex(i));
  for (std::uint64_t i = 0; i < PBArrayCount(fixed64List()); ++i)
    text += PBStringWithFormat("\t%llu\n", static_cast<unsigned long long>(fixed64List()->uint64AtIndex(i)));
  // Appended piece by piece: "\t" + description() trips a false -Wrestrict in optimised builds.
  for (std::uint64_t i = 0; i < PBArrayCount(lengthDelimitedList()); ++i) {
    text += '\t';
    text += lengthDelimitedList()->objectAtIndex(i)->description();
    text += '\n';
  }
  for (std::uint64_t i = 0; i < PBArrayCount(groupList()); ++i) {
    text += '\t';
    text += groupList()->objectAtIndex(i)->description();
    text += '\n';
  }
  return text + "}";
}

// ---- PBMutableField ----

std::shared_ptr<PBMutableField> PBMutableField::fieldWithContentsOfField(const PBField& field) {
  // Starting empty and merging sends every list through mutableCopy and every group list through
  // copyGroups, so the copy owns all of its lists.
  auto copy = std::make_shared<PBMutableField>(field.number());
  copy->mergeFromField(field);
  return copy;
}

void PBMutableField::addVarint(std::uint64_t value) {
  // A list is created on first use, with the element type its readers expect.
  if (!mutableVarintList_) mutableVarintList_ = PBMutableArray::arrayWithValueType(PBArrayValueTypeUInt64);
  mutableVarintList_->addUInt64(value);
}

void PBMutableField::addFixed32(std::uint32_t value) {
  if (!mutableFixed32List_) mutableFixed32List_ = PBMutableArray::arrayWithValueType(PBArrayValueTypeUInt32);
  mutableFixed32List_->addUInt32(value);
}

void PBMutableField::addFixed64(std::uint64_t value) {
  if (!mutableFixed64List_) mutableFixed64List_ = PBMutableArray::arrayWithValueType(PBArrayValueTypeUInt64);
  mutableFixed64List_->addUInt64(value);
}

void PBMutableField::addLengthDelimited(std::shared_ptr<PBData> value) {
  if (!mutableLengthDelimitedList_)
    mutableLengthDelimitedList_ = PBMutableArray::arrayWithValueType(PBArrayValueTypeObject);
  mutableLengthDelimitedList_->addObject(std::move(value));
}

void PBMutableField::addGroup(std::shared_ptr<PBUnknownFieldSet> value) {
  if (!mutableGroupList_) mutableGroupList_ = PBMutableArray::arrayWithValueType(PBArrayValueTypeObject);
  mutableGroupList_->addObject(std::move(value));
}

void PBMutableField::mergeFromField(const PBField& other) {
  // Numbers and byte strings are immutable and may be shared; lists and groups are copied.
  auto merge = [](std::shared_ptr<PBMutableArray>& mine, const PBArray* theirs) {
    // An empty or missing source list leaves this field's list untouched, so merging never creates
    // an empty list.
    if (PBArrayCount(theirs) == 0) return;
    if (mine) {
      mine->appendArray(theirs);
    } else {
      // With no list of its own yet, this field takes a mutable copy of theirs rather than sharing
      // it.
      mine = theirs->mutableCopy();
    }
  };
  merge(mutableVarintList_, other.varintList());
  merge(mutableFixed32List_, other.fixed32List());
  merge(mutableFixed64List_, other.fixed64List());
  merge(mutableLengthDelimitedList_, other.lengthDelimitedList());
  if (PBArrayCount(other.groupList()) > 0) {
    // Copy first: `other` may be this very field.
    auto groups = copyGroups(*other.groupList());
    merge(mutableGroupList_, groups.get());
  }
}
