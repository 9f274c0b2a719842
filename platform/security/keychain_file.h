// The byte format of one access group's keychain file.
//
//   "VKCF" | version 1 (one byte) | nonce (12 bytes) | ciphertext | tag (16 bytes)
//
// The ciphertext is AES-256-GCM of the payload under the keychain's key, with the first five bytes
// (magic and version) as associated data, so that no byte of the file can change unnoticed. The
// payload, integers little-endian, strings as a 32-bit length and bytes:
//
//   access group | item count (32 bits) | items
//   item: flags (1 byte: 1 = has generic, 2 = has data) | service | account | accessibility (1 byte)
//         | [generic] | [data]
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/security/keychain.h"

namespace platform::keychain_file {

inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;
// Larger files are refused unread.
inline constexpr std::size_t kMaxFileSize = 64 * 1024 * 1024;

using Key = std::array<std::uint8_t, kKeySize>;

// One group's items. Each item has service, account and accessibility; its access group is the
// group's.
struct GroupContents {
  std::string accessGroup;
  std::vector<KeychainItem> items;

  bool operator==(const GroupContents&) const = default;
};

Bytes encodePayload(const GroupContents& contents);
// Nothing when the bytes are not exactly one well-formed payload.
std::optional<GroupContents> decodePayload(std::span<const std::uint8_t> payload);

// Encrypts with a fresh random nonce.
Bytes seal(const GroupContents& contents, const Key& key);
// Nothing when the file is damaged, altered, of another version or encrypted with another key.
std::optional<GroupContents> open(std::span<const std::uint8_t> file, const Key& key);

}  // namespace platform::keychain_file
