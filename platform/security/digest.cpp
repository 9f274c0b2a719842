/*
 * Computes MD5 and SHA-256 digests into fixed-size arrays with OpenSSL's one-shot EVP_Digest, and
 * formats bytes as lower-case hexadecimal.
 */
#include "platform/security/digest.h"

#include <openssl/evp.h>

#include <memory>

#include "platform/base/assert.h"
#include "platform/security/openssl_lifetime.h"

namespace platform {
namespace {

// N is the digest size for `type`; the check that `length` equals N ties the returned array to
// exactly what OpenSSL wrote.
template <std::size_t N>
std::array<std::uint8_t, N> digest(const EVP_MD* type, std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, N> out{};
  unsigned int length = 0;
  // One-shot EVP_Digest: only allocation failure makes it fail.
  int ok = EVP_Digest(data.data(), data.size(), out.data(), &length, type, nullptr);
  PLATFORM_ASSERT(ok == 1 && length == N, "OpenSSL could not compute a digest.");
  return out;
}

// Views the text's characters as bytes without copying, so the string overloads digest exactly the
// bytes of the text.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

MD5Digest md5(std::span<const std::uint8_t> data) {
  keepOpenSSLForTheProcess();
  return digest<16>(EVP_md5(), data);
}
MD5Digest md5(std::string_view text) { return md5(bytesOf(text)); }

SHA256Digest sha256(std::span<const std::uint8_t> data) {
  keepOpenSSLForTheProcess();
  return digest<32>(EVP_sha256(), data);
}
SHA256Digest sha256(std::string_view text) { return sha256(bytesOf(text)); }

std::string lowercaseHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    // High nibble first: byte 0xA5 becomes "a5", so a 32-byte SHA-256 digest gives 64 characters.
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

}  // namespace platform
