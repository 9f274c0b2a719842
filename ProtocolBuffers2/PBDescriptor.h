// The descriptor of a generated message class, built once from the class's constant tables and
// immutable afterwards: its fields, the enumerations it declares, its extension ranges, the size
// of its per-instance storage and its wire format.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ProtocolBuffers2/PBArray.h"
#include "ProtocolBuffers2/PBClass.h"
#include "ProtocolBuffers2/PBDescriptorTables.h"
#include "ProtocolBuffers2/PBEnumDescriptor.h"
#include "ProtocolBuffers2/PBFieldDescriptor.h"

class PBExtensionRange final : public PBObject {
 public:
  explicit PBExtensionRange(const PBMessageExtensionRangeDescription* description) : description_(description) {}
  std::uint32_t start() const { return description_->start; }
  std::uint32_t end() const { return description_->end; }
  std::string className() const override { return "PBExtensionRange"; }

 private:
  const PBMessageExtensionRangeDescription* description_;
};

// One accessor a message answers by name: which field, and which of its four operations. A field
// named "eventTimeMs" answers "eventTimeMs" (getter), "setEventTimeMs:" (setter), "hasEventTimeMs"
// (has-test) and "setHasEventTimeMs:" (has-clearer).
enum class PBAccessorKind { Getter, Setter, Has, SetHas };

struct PBAccessor {
  PBAccessorKind kind;
  const PBFieldDescriptor* field;
};

// The facts of one field that parsing, sizing, writing and clearing read for every value, kept side
// by side in one array per message class.
struct PBFieldLayout {
  std::uint32_t tag;      // the expected tag (packed fields: wire type 2)
  std::uint32_t number;
  std::uint64_t offset;   // of the value slot in the storage
  std::uint32_t hasWord;  // index of the has-bit word
  std::uint32_t hasMask;  // the has-bit within it
  std::int32_t type;      // PBType
  std::uint32_t tagSize;  // bytes of the tag as a varint (wire type 0)
  PBArrayValueType valueType;  // of a repeated field's elements
  bool repeated;
  bool packable;
  bool objectSlot;        // the slot holds a shared reference (objects and repeated fields)
  PBEnumValidationFunc enumVerifier;  // enum fields: the enumeration's validity function
  const PBFieldDescriptor* field;
};

class PBDescriptor final : public PBObject {
 public:
  // Use allocDescriptorForClass.
  PBDescriptor(const PBClass* messageClass, std::shared_ptr<PBArray> fields, std::shared_ptr<PBArray> enums,
               std::shared_ptr<PBArray> extensionRanges, std::uint64_t storageSize, bool wireFormat);

  // Builds the descriptor from the tables: one field descriptor per row, the enumerations found by
  // name (a missing one is the programming error "Unable to find enum descriptor %s"), one range
  // object per range row. With a compact text-format table, the fields flagged
  // PBFieldFlagCustomTextName take their text-format names from it.
  static std::shared_ptr<PBDescriptor> allocDescriptorForClass(
      const PBClass* messageClass, const PBClass* rootClass, const PBMessageFieldDescription* fields,
      std::uint64_t fieldCount, const PBMessageEnumDescription* enums, std::uint64_t enumCount,
      const PBMessageExtensionRangeDescription* ranges, std::uint64_t rangeCount, std::uint64_t storageSize,
      bool wireFormat, const std::uint8_t* extraTextFormatInfo = nullptr);

  // The message class's name.
  std::string name() const;
  const PBClass* messageClass() const { return messageClass_; }
  // PBFieldDescriptor objects in row order; null when the message has no fields.
  const std::shared_ptr<PBArray>& fields() const { return fields_; }
  // PBEnumDescriptor objects; null when the message declares none.
  const std::shared_ptr<PBArray>& enums() const { return enums_; }
  // Always null: no table describes extensions inside a message.
  const std::shared_ptr<PBArray>& extensions() const { return extensions_; }
  // PBExtensionRange objects in table order; null when there are none.
  const std::shared_ptr<PBArray>& extensionRanges() const { return extensionRanges_; }
  std::uint64_t storageSize() const { return storageSize_; }
  // The message uses the message-set wire format.
  bool isWireFormat() const { return wireFormat_; }

  // Linear lookups: the first match in order, else null.
  std::shared_ptr<PBFieldDescriptor> fieldWithNumber(std::uint32_t fieldNumber) const;
  std::shared_ptr<PBFieldDescriptor> fieldWithName(std::string_view name) const;
  std::shared_ptr<PBEnumDescriptor> enumWithName(std::string_view name) const;
  PBObjectRef extensionWithNumber(std::uint32_t fieldNumber) const;
  PBObjectRef extensionWithName(std::string_view name) const;

  // ---- facts the message code reads on every operation, computed once ----

  // The field descriptors in row order, without going through the object array.
  const std::vector<const PBFieldDescriptor*>& fieldList() const { return fieldList_; }
  // The same fields as compact layouts, in row order.
  const std::vector<PBFieldLayout>& fieldLayouts() const { return fieldLayouts_; }
  // Whether has indexes grow with the rows (as the generator makes them): then the set fields can
  // be visited in row order by walking the has-bits.
  bool hasIndexesFollowRows() const { return hasIndexesFollowRows_; }
  // The row of each has index (by has index; kNoRow for indexes no field has).
  static constexpr std::uint16_t kNoRow = 0xFFFF;
  const std::vector<std::uint16_t>& rowOfHasIndex() const { return rowOfHasIndex_; }
  // The row of the field whose expected tag this is, or kNoRow. Field numbers are unique, so at
  // most one field expects a tag; small tags are looked up in a table, others searched.
  std::uint16_t rowForTag(std::uint32_t tag) const {
    if (tag < rowOfTag_.size()) return rowOfTag_[tag];
    for (std::size_t row = 0; row < fieldLayouts_.size(); ++row)
      if (fieldLayouts_[row].tag == tag) return static_cast<std::uint16_t>(row);
    return kNoRow;
  }
  // The extension ranges in table order.
  const std::vector<const PBExtensionRange*>& rangeList() const { return rangeList_; }
  // Storage offsets of the slots that hold a shared reference: bytes, strings, messages, groups
  // and repeated fields.
  const std::vector<std::uint64_t>& objectSlotOffsets() const { return objectSlotOffsets_; }
  // Whether every value slot fits the storage with its width and alignment (a shared reference
  // takes sizeof(PBObjectRef) bytes at a multiple of 8), so that messages can live in it.
  bool hasValidStorageLayout() const { return validStorageLayout_; }
  // Number of has-bit words at the start of the storage.
  std::uint64_t hasWordCount() const { return hasWordCount_; }
  // The accessor a selector names: the first field in row order that answers to it; for a
  // repeated field its getter, setter, has-test and has-clearer are tried in that order, for a
  // singular field getter, has-test, has-clearer, setter. None when no field answers.
  std::optional<PBAccessor> accessorForSelector(std::string_view selector) const;

  // A descriptor is immutable: its copy is itself.
  std::shared_ptr<PBDescriptor> copy() const;
  std::string className() const override { return "PBDescriptor"; }

 private:
  const PBClass* messageClass_;
  std::shared_ptr<PBArray> fields_;
  std::shared_ptr<PBArray> enums_;
  std::shared_ptr<PBArray> extensions_;
  std::uint64_t storageSize_;
  bool wireFormat_;
  std::shared_ptr<PBArray> extensionRanges_;

  std::vector<const PBFieldDescriptor*> fieldList_;
  std::vector<PBFieldLayout> fieldLayouts_;
  std::vector<const PBExtensionRange*> rangeList_;
  std::vector<std::uint64_t> objectSlotOffsets_;
  std::uint64_t hasWordCount_ = 0;
  bool validStorageLayout_ = true;
  bool hasIndexesFollowRows_ = false;
  std::vector<std::uint16_t> rowOfHasIndex_;
  std::vector<std::uint16_t> rowOfTag_;
  std::unordered_map<std::string, PBAccessor> accessors_;
};
