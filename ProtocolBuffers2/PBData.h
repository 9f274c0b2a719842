// An immutable byte string held by shared reference: the value of bytes fields, length-delimited
// unknown fields and the input of a coded input stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "ProtocolBuffers2/PBObject.h"
#include "platform/base/bytes.h"

class PBData final : public PBObject {
 public:
  explicit PBData(platform::Bytes bytes) : bytes_(std::move(bytes)) {}

  static std::shared_ptr<PBData> dataWithBytes(platform::Bytes bytes);
  static std::shared_ptr<PBData> dataWithBytes(std::span<const std::uint8_t> bytes);
  static std::shared_ptr<PBData> dataWithString(std::string_view bytes);

  const platform::Bytes& bytes() const { return bytes_; }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::uint64_t length() const { return bytes_.size(); }

  PBObjectKind objectKind() const override { return PBObjectKind::Data; }
  std::string className() const override { return "PBData"; }
  // Equal when the bytes are equal.
  bool isEqual(const PBObject& other) const override;
  std::uint64_t hash() const override;
  // The bytes in hexadecimal, in groups of four: "<00410aff 12>".
  std::string description() const override;

 private:
  platform::Bytes bytes_;
};
