// The fields a parsed message did not know, by field number, kept so that they are written back
// out. A set and its copies share no mutable state: copying and merging copy fields and groups.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProtocolBuffers2/PBArray.h"
#include "ProtocolBuffers2/PBData.h"
#include "ProtocolBuffers2/PBSerializable.h"
#include "ProtocolBuffers2/PBUnknownField.h"

class PBCodedInputStream;
class PBCodedOutputStream;

class PBUnknownFieldSet final : public PBObject, public PBSerializable {
 public:
  using Fields = std::map<std::int32_t, std::shared_ptr<PBMutableField>>;

  PBUnknownFieldSet() = default;
  // A set holding copies of the given fields.
  explicit PBUnknownFieldSet(const Fields& fields);

  // New sets with copies of this set's fields.
  std::shared_ptr<PBUnknownFieldSet> copy() const;
  std::shared_ptr<PBUnknownFieldSet> mutableCopy() const { return copy(); }

  bool hasField(std::int32_t number) const { return fields_.count(number) != 0; }
  std::shared_ptr<PBField> getField(std::int32_t number) const;
  std::uint64_t countOfFields() const { return fields_.size(); }
  // The fields by ascending number; null when there are none.
  std::shared_ptr<PBArray> sortedFields() const;
  // The field numbers, ascending.
  std::vector<std::int32_t> getTags() const;

  // Stores the field under its number, replacing any field of that number. Number 0 raises
  // NSInvalidArgumentException "Zero is not a valid field number.".
  void addField(std::shared_ptr<PBMutableField> field);
  // The field of that number; when missing and `create` is set, a new empty one added to the set.
  std::shared_ptr<PBMutableField> getFieldBuilder(std::int32_t number, bool create);
  // Appends the field's values to the field of its number, or adds a copy of it.
  void mergeField(const PBField& field);
  void mergeUnknownFields(const PBUnknownFieldSet* other);
  // Adds the value, sign-extended to 64 bits, as a varint.
  void mergeVarintField(std::int32_t number, std::int32_t value);
  void mergeMessageSetMessage(std::int32_t number, std::shared_ptr<PBData> data);

  // Reads the value the tag starts; false (nothing read) for an end-of-group tag and wire types 6, 7.
  bool mergeFieldFrom(std::uint32_t tag, PBCodedInputStream& input);
  // Reads fields until tag 0 or a tag mergeFieldFrom refuses.
  void mergeFromCodedInputStream(PBCodedInputStream& input);
  // Reads the whole data, which must not stop on an end-of-group tag.
  void mergeFromData(std::shared_ptr<PBData> data);
  // False exactly for an end-of-group tag.
  static bool isFieldTag(std::int32_t tag);

  // The fields by ascending number.
  void writeToCodedOutputStream(PBCodedOutputStream& output) const override;
  std::uint64_t serializedSize() const override;
  // Only the length-delimited values, each as a message-set item.
  void writeAsMessageSetTo(PBCodedOutputStream& output) const;
  std::uint64_t serializedSizeAsMessageSet() const;
  // Exactly serializedSize() bytes.
  std::shared_ptr<PBData> data() const;

  std::string className() const override { return "PBUnknownFieldSet"; }
  // The same numbers with equal fields.
  bool isEqual(const PBObject& other) const override;
  std::uint64_t hash() const override { return fields_.size(); }
  std::string description() const override;

 private:
  void checkFieldNumber(std::int32_t number) const;

  Fields fields_;
};

// The set as text, each line starting with `indent`; none for no set.
std::optional<std::string> PBTextFormatForUnknownFieldSet(const PBUnknownFieldSet* set, const std::string& indent);
