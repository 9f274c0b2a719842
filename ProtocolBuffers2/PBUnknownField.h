// The values of one unknown field number, one list per wire-format kind, in arrival order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ProtocolBuffers2/PBArray.h"
#include "ProtocolBuffers2/PBData.h"

class PBCodedOutputStream;
class PBUnknownFieldSet;

class PBField : public PBObject {
 public:
  std::int32_t number() const { return number_; }
  // Each list, or null until a value of its kind was added.
  const PBArray* varintList() const { return mutableVarintList_.get(); }          // UInt64
  const PBArray* fixed32List() const { return mutableFixed32List_.get(); }        // UInt32
  const PBArray* fixed64List() const { return mutableFixed64List_.get(); }        // UInt64
  const PBArray* lengthDelimitedList() const { return mutableLengthDelimitedList_.get(); }  // PBData
  const PBArray* groupList() const { return mutableGroupList_.get(); }            // PBUnknownFieldSet

  // Every value tagged with the field number, list by list: varint, fixed32, fixed64,
  // length-delimited, group.
  void writeToOutput(PBCodedOutputStream& output) const;
  std::uint64_t serializedSize() const;
  // Each length-delimited value as one message-set item with the field number as type id.
  void writeAsMessageSetExtensionToOutput(PBCodedOutputStream& output) const;
  std::uint64_t serializedSizeAsMessageSetExtension() const;

  std::string className() const override { return "PBField"; }
  // The five lists equal (a missing list equals a missing or empty one); numbers are not compared.
  bool isEqual(const PBObject& other) const override;
  std::uint64_t hash() const override;
  std::string description() const override;

 protected:
  explicit PBField(std::int32_t number) : number_(number) {}

  std::int32_t number_;
  std::shared_ptr<PBMutableArray> mutableVarintList_;
  std::shared_ptr<PBMutableArray> mutableFixed32List_;
  std::shared_ptr<PBMutableArray> mutableFixed64List_;
  std::shared_ptr<PBMutableArray> mutableLengthDelimitedList_;
  std::shared_ptr<PBMutableArray> mutableGroupList_;
};

class PBMutableField final : public PBField {
 public:
  explicit PBMutableField(std::int32_t number) : PBField(number) {}

  // A field of the same number with its own lists and its own copies of the groups: nothing
  // mutable is shared with `field`.
  static std::shared_ptr<PBMutableField> fieldWithContentsOfField(const PBField& field);

  void addVarint(std::uint64_t value);
  void addFixed32(std::uint32_t value);
  void addFixed64(std::uint64_t value);
  void addLengthDelimited(std::shared_ptr<PBData> value);
  void addGroup(std::shared_ptr<PBUnknownFieldSet> value);
  // Appends the other field's values list by list; groups are copied, not shared.
  void mergeFromField(const PBField& other);

  std::string className() const override { return "PBMutableField"; }
};
