// An immutable UTF-8 string held by shared reference: the value of string fields and of the
// elements of repeated string fields.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ProtocolBuffers2/PBObject.h"

class PBString final : public PBObject {
 public:
  explicit PBString(std::string value) : value_(std::move(value)) {}

  static std::shared_ptr<PBString> stringWithString(std::string value);

  const std::string& value() const { return value_; }

  PBObjectKind objectKind() const override { return PBObjectKind::String; }
  std::string className() const override { return "PBString"; }
  // Equal when the UTF-8 bytes are equal.
  bool isEqual(const PBObject& other) const override;
  std::uint64_t hash() const override;
  // The string itself.
  std::string description() const override { return value_; }

 private:
  std::string value_;
};

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool PBIsValidUTF8(std::string_view bytes);
