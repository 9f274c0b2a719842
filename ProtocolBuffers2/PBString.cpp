#include "ProtocolBuffers2/PBString.h"

#include <functional>

#include "platform/base/utf.h"

std::shared_ptr<PBString> PBString::stringWithString(std::string value) {
  return std::make_shared<PBString>(std::move(value));
}

bool PBString::isEqual(const PBObject& other) const {
  const auto* string = dynamic_cast<const PBString*>(&other);
  return string != nullptr && string->value_ == value_;
}

std::uint64_t PBString::hash() const { return std::hash<std::string>{}(value_); }

bool PBIsValidUTF8(std::string_view bytes) { return platform::isValidUtf8(bytes); }
