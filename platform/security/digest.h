// Message digests (OpenSSL) and their hexadecimal form.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

using MD5Digest = std::array<std::uint8_t, 16>;
using SHA256Digest = std::array<std::uint8_t, 32>;

// MD5 (RFC 1321). Not for security: it identifies data, it does not protect it.
MD5Digest md5(std::span<const std::uint8_t> data);
MD5Digest md5(std::string_view text);

// SHA-256 (FIPS 180-4).
SHA256Digest sha256(std::span<const std::uint8_t> data);
SHA256Digest sha256(std::string_view text);

// Two lower-case hexadecimal digits per byte.
std::string lowercaseHex(std::span<const std::uint8_t> bytes);

}  // namespace platform
