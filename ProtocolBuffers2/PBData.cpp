/*
 * Builds, compares, hashes and prints an immutable byte string. Each factory moves or copies the
 * bytes into a new shared PBData. isEqual and hash both read only the bytes, so objects that
 * compare equal also hash alike.
 */
#include "ProtocolBuffers2/PBData.h"

std::shared_ptr<PBData> PBData::dataWithBytes(platform::Bytes bytes) {
  return std::make_shared<PBData>(std::move(bytes));
}

std::shared_ptr<PBData> PBData::dataWithBytes(std::span<const std::uint8_t> bytes) {
  // The span's bytes are copied into owned storage, so the caller's buffer need not outlive the
  // object.
  return std::make_shared<PBData>(platform::Bytes(bytes.begin(), bytes.end()));
}

std::shared_ptr<PBData> PBData::dataWithString(std::string_view bytes) {
  return std::make_shared<PBData>(platform::bytesFromString(bytes));
}

bool PBData::isEqual(const PBObject& other) const {
  // Any object of another kind fails the cast and compares unequal instead of being read as bytes.
  const auto* data = dynamic_cast<const PBData*>(&other);
  return data != nullptr && data->bytes_ == bytes_;
}

std::uint64_t PBData::hash() const {
  // FNV-1a over the bytes.
  std::uint64_t hash = 14695981039346656037ull;
  for (std::uint8_t byte : bytes_) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

std::string PBData::description() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "<";
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    // A space goes before every fourth byte after the first: eight bytes print as two groups of
    // eight digits.
    if (i > 0 && i % 4 == 0) text += ' ';
    // High nibble first, so the byte 0x0a prints as "0a".
    text += kDigits[bytes_[i] >> 4];
    text += kDigits[bytes_[i] & 0xF];
  }
  // No bytes print as "<>".
  return text + ">";
}
