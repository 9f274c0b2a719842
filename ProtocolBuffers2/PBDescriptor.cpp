/*
 * Builds a message descriptor from its generated tables and answers lookups on it.
 * allocDescriptorForClass turns the field, enum and range rows into descriptor objects, freezes
 * each list and hands them to the constructor. The constructor walks the fields once in row order
 * and derives the caches the message code reads on every operation: raw field pointers, compact
 * layouts, object slot offsets, the accessor map, a tag-to-row table and a has-index-to-row table.
 * It also checks that every slot fits the storage. The raw pointers in those caches point at
 * objects owned by the frozen arrays, so they stay valid as long as the descriptor does.
 */
#include "ProtocolBuffers2/PBDescriptor.h"

#include <algorithm>

#include "ProtocolBuffers2/PBSupport.h"
#include "ProtocolBuffers2/PBWireSizes.h"
#include "platform/base/assert.h"

PBDescriptor::PBDescriptor(const PBClass* messageClass, std::shared_ptr<PBArray> fields,
                           std::shared_ptr<PBArray> enums, std::shared_ptr<PBArray> extensionRanges,
                           std::uint64_t storageSize, bool wireFormat)
    : messageClass_(messageClass),
      fields_(std::move(fields)),
      enums_(std::move(enums)),
      storageSize_(storageSize),
      wireFormat_(wireFormat),
      extensionRanges_(std::move(extensionRanges)) {
  for (std::uint64_t i = 0; i < PBArrayCount(fields_.get()); ++i) {
    // The array holds only the PBFieldDescriptor objects made by allocDescriptorForClass, so the
    // static cast holds; fields_ keeps each one alive behind the raw pointer.
    const auto* field = static_cast<const PBFieldDescriptor*>(fields_->objectAtIndex(i).get());
    fieldList_.push_back(field);
    // Offsets below 4 would overlap the first has-bit word.
    PLATFORM_ASSERT(field->offset() >= 4 && field->offset() < storageSize_,
                    PBStringWithFormat("Field %s lies outside the storage", field->fieldDescription()->name));
    // A repeated field takes a shared-reference slot even when its elements are scalars.
    const bool objectSlot = field->isRepeated() || PBTypeIsObject(field->type());
    if (objectSlot) objectSlotOffsets_.push_back(field->offset());
    // For example, has index 37 gives has word 37 / 32 = 1 and mask 1 << 5 = 0x20. The tag size
    // depends only on the field number.
    fieldLayouts_.push_back(PBFieldLayout{field->tag(), field->number(), field->offset(), field->hasIndex() / 32,
                                          1u << (field->hasIndex() % 32), field->type(),
                                          static_cast<std::uint32_t>(PBComputeTagSize(static_cast<std::int32_t>(field->number()))),
                                          PBArrayValueTypeForPBType(field->type()), field->isRepeated(),
                                          field->isPackable(), objectSlot, field->enumValidationFunction(), field});
    // Scalar slots are aligned to their own width; for example, an 8-byte value at offset 12 fails
    // because 12 % 8 = 4.
    const std::uint64_t width = objectSlot ? sizeof(PBObjectRef) : PBValueTypes[PBArrayValueTypeForPBType(field->type())].width;
    const std::uint64_t alignment = objectSlot ? alignof(PBObjectRef) : width;
    // The check compares the width with the room left after the offset rather than adding the two.
    // For example, with storage 24 and offset 20, a width of 8 exceeds the 4 bytes left and marks
    // the layout invalid.
    if (field->offset() % alignment != 0 || width > storageSize_ - field->offset()) validStorageLayout_ = false;
    // A highest has index of 37 needs two words, so hasWordCount_ becomes 2.
    hasWordCount_ = std::max<std::uint64_t>(hasWordCount_, field->hasIndex() / 32 + 1);
    // The first field in row order keeps a selector; each field's selectors in the order they are tried.
    const PBAccessorKind repeatedOrder[] = {PBAccessorKind::Getter, PBAccessorKind::Setter, PBAccessorKind::Has,
                                            PBAccessorKind::SetHas};
    const PBAccessorKind singularOrder[] = {PBAccessorKind::Getter, PBAccessorKind::Has, PBAccessorKind::SetHas,
                                            PBAccessorKind::Setter};
    for (PBAccessorKind kind : field->isRepeated() ? repeatedOrder : singularOrder) {
      const std::string& selector = kind == PBAccessorKind::Getter   ? field->getSel()
                                    : kind == PBAccessorKind::Setter ? field->setSel()
                                    : kind == PBAccessorKind::Has    ? field->hasSel()
                                                                     : field->setHasSel();
      // emplace leaves an existing key untouched, which is how the earlier insertion keeps the
      // selector.
      accessors_.emplace(selector, PBAccessor{kind, field});
    }
  }
  // This second pass is needed because the has-word count is known only after every field has been
  // seen. With two words, every slot must start at offset 8 or later.
  for (const PBFieldDescriptor* field : fieldList_) {
    if (field->offset() < hasWordCount_ * 4) validStorageLayout_ = false;  // slots follow the has-bit words
  }
  // Tags up to 2^12 (field numbers up to 511) by table; the rest are rare and searched.
  constexpr std::uint32_t kTagTableLimit = 4096;
  // The table size is one past the largest small tag. Tags at or above the limit get no entry and
  // are found by the linear search in rowForTag.
  std::uint32_t tableSize = 0;
  for (const PBFieldLayout& layout : fieldLayouts_)
    if (layout.tag < kTagTableLimit) tableSize = std::max(tableSize, layout.tag + 1);
  // Tags that no field expects read as kNoRow.
  rowOfTag_.assign(tableSize, kNoRow);
  // Rows at or past kNoRow cannot be told apart from the sentinel, so they are left out. When two
  // rows share a tag, the emptiness test keeps the first.
  for (std::size_t row = 0; row < fieldLayouts_.size() && row < kNoRow; ++row)
    if (fieldLayouts_[row].tag < tableSize && rowOfTag_[fieldLayouts_[row].tag] == kNoRow)
      rowOfTag_[fieldLayouts_[row].tag] = static_cast<std::uint16_t>(row);
  // The flag starts true only when every row fits in 16 bits. The loop clears it as soon as a has
  // index is not strictly greater than the one before it.
  hasIndexesFollowRows_ = fieldList_.size() < kNoRow;
  // The table is sized hasWordCount_ * 32, and the max above guarantees that every has index fits.
  // If two rows share a has index, the later row overwrites the earlier.
  rowOfHasIndex_.assign(hasWordCount_ * 32, kNoRow);
  for (std::size_t row = 0; row < fieldList_.size(); ++row) {
    const std::uint32_t hasIndex = fieldList_[row]->hasIndex();
    if (row > 0 && hasIndex <= fieldList_[row - 1]->hasIndex()) hasIndexesFollowRows_ = false;
    rowOfHasIndex_[hasIndex] = static_cast<std::uint16_t>(row);
  }
  // These raw pointers are owned by extensionRanges_, like the field pointers.
  for (std::uint64_t i = 0; i < PBArrayCount(extensionRanges_.get()); ++i)
    rangeList_.push_back(static_cast<const PBExtensionRange*>(extensionRanges_->objectAtIndex(i).get()));
  // When there are no fields, hasWordCount_ stays 0 and the storage size is not checked.
  PLATFORM_ASSERT(hasWordCount_ * 4 <= storageSize_ || fieldList_.empty(), "Has-bit words lie outside the storage");
}

std::optional<PBAccessor> PBDescriptor::accessorForSelector(std::string_view selector) const {
  // The map is keyed by std::string, so each lookup builds a temporary key.
  const auto it = accessors_.find(std::string(selector));
  if (it == accessors_.end()) return std::nullopt;
  return it->second;
}

std::shared_ptr<PBDescriptor> PBDescriptor::allocDescriptorForClass(
    const PBClass* messageClass, const PBClass* rootClass, const PBMessageFieldDescription* fields,
    std::uint64_t fieldCount, const PBMessageEnumDescription* enums, std::uint64_t enumCount,
    const PBMessageExtensionRangeDescription* ranges, std::uint64_t rangeCount, std::uint64_t storageSize,
    bool wireFormat, const std::uint8_t* extraTextFormatInfo) {
  // Each list stays null when its count is zero, which is why fields(), enums() and
  // extensionRanges() can return null.
  std::shared_ptr<PBMutableArray> fieldList;
  if (fieldCount != 0) {
    fieldList = PBMutableArray::arrayWithValueType(PBArrayValueTypeObject, fieldCount);
    for (std::uint64_t i = 0; i < fieldCount; ++i) {
      // Each field descriptor reads its table row in place, together with rootClass.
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
      // A null enum name skips the lookup and fails the assert below with "(null)".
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
  // copy() freezes the mutable list; a null list passes through as null.
  auto immutable = [](const std::shared_ptr<PBMutableArray>& list) { return list ? list->copy() : nullptr; };
  return std::make_shared<PBDescriptor>(messageClass, immutable(fieldList), immutable(enumList), immutable(rangeList),
                                        storageSize, wireFormat);
}

// Returns an empty string when there is no class or the class has no name.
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

// Returns null for every number and every name, in line with extensions(), which is never set.
PBObjectRef PBDescriptor::extensionWithNumber(std::uint32_t) const { return nullptr; }

PBObjectRef PBDescriptor::extensionWithName(std::string_view) const { return nullptr; }

// Returns this same object rather than a new one. shared_from_this requires the descriptor to be
// owned by a shared_ptr, as allocDescriptorForClass makes it.
std::shared_ptr<PBDescriptor> PBDescriptor::copy() const {
  return std::static_pointer_cast<PBDescriptor>(std::const_pointer_cast<PBObject>(shared_from_this()));
}
