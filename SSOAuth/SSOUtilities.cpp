/*
 * Compares e-mail addresses loosely, merges scope lists, and derives salted MD5 digests and
 * web-safe Base64 text. isEmail first compares the whole addresses, then splits each with
 * splitEmail and compares domain and local part, ignoring dots in the local part for the two
 * consumer mail domains. hashedString runs hashedDataFromString, encodes the digest with
 * encodedWebSafeBase64WithData and strips the '=' padding. The functions share no state.
 */
#include "SSOAuth/SSOUtilities.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "platform/base/assert.h"
#include "platform/base/utf.h"
#include "platform/security/base64.h"
#include "platform/security/openssl_lifetime.h"

namespace {

// Prefixed to every text the library hashes; the fourth character is U+0001.
constexpr std::string_view kHashSalt{"qTz\x01w3p", 7};
// The digest is fed in pieces of at most this many bytes.
constexpr std::size_t kDigestPieceBytes = 1048576;

bool isLineSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Only the front is trimmed, so trailing spaces stay part of the local part or the domain.
std::string_view skipLeadingSpace(std::string_view text) {
  while (!text.empty() && isLineSpace(text.front())) text.remove_prefix(1);
  return text;
}

std::string withoutDots(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '.') out += c;
  }
  return out;
}

struct EmailParts {
  std::string_view local;
  std::string_view domain;
};

std::optional<EmailParts> splitEmail(std::string_view email) {
  std::size_t at = email.find('@');
  EmailParts parts;
  // Without '@', the whole text is the local part. A local part that is empty after trimming makes
  // the address unusable.
  parts.local = skipLeadingSpace(email.substr(0, at));
  if (parts.local.empty()) return std::nullopt;
  if (at != std::string_view::npos) {
    std::string_view domain = skipLeadingSpace(email.substr(at + 1));
    // The domain ends at the first newline. When it is empty, as for "jdoe" or "jdoe@", it counts
    // as kSSOMainConsumerMailDomain.
    parts.domain = domain.substr(0, domain.find('\n'));
  }
  if (parts.domain.empty()) parts.domain = kSSOMainConsumerMailDomain;
  return parts;
}

}  // namespace

bool SSOUtilities::isEmail(const std::optional<std::string>& email, const std::optional<std::string>& otherEmail) {
  if (!email || !otherEmail) return false;
  // Letter case is compared per Unicode case folding, as the provider treats addresses.
  if (platform::caseInsensitiveEqual(*email, *otherEmail)) return true;
  auto first = splitEmail(*email);
  auto second = splitEmail(*otherEmail);
  if (!first || !second) return false;
  if (!platform::caseInsensitiveEqual(first->domain, second->domain)) return false;
  std::string domain = platform::lowercased(first->domain);
  if (domain == kSSOMainConsumerMailDomain || domain == kSSOOtherConsumerMailDomain) {
    // For the two consumer domains, dots in the local part are ignored, so "j.doe" and "jdoe" at
    // the same domain match.
    return platform::caseInsensitiveEqual(withoutDots(first->local), withoutDots(second->local));
  }
  return platform::caseInsensitiveEqual(first->local, second->local);
}

std::vector<std::string> SSOUtilities::arrayWithScopes(const std::vector<std::vector<std::string>>& scopeLists) {
  std::vector<std::string> scopes;
  for (const auto& list : scopeLists) {
    for (const auto& scope : list) {
      // The first appearance of each scope keeps its place, and empty or repeated scopes are
      // dropped. For example, {{"a","b"},{"b","","c"}} gives {"a","b","c"}.
      if (!scope.empty() && std::find(scopes.begin(), scopes.end(), scope) == scopes.end()) scopes.push_back(scope);
    }
  }
  return scopes;
}

std::array<std::uint8_t, 16> SSOUtilities::hashedDataFromString(std::string_view text) {
  // OpenSSL is kept alive for the process before any EVP call. The context is freed by the
  // unique_ptr on every path.
  platform::keepOpenSSLForTheProcess();
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  PLATFORM_ASSERT(context && EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) == 1, "MD5 is not available.");
  std::string salted(kHashSalt);
  salted.append(text);
  // The salt is always hashed, so even empty text gives one 7-byte piece. For 2.5 MiB of text, the
  // loop makes three updates.
  for (std::size_t offset = 0; offset < salted.size(); offset += kDigestPieceBytes) {
    std::size_t length = std::min(kDigestPieceBytes, salted.size() - offset);
    PLATFORM_ASSERT(EVP_DigestUpdate(context.get(), salted.data() + offset, length) == 1, "MD5 update failed.");
  }
  std::array<std::uint8_t, 16> digest{};
  unsigned int length = 0;
  PLATFORM_ASSERT(EVP_DigestFinal_ex(context.get(), digest.data(), &length) == 1 && length == digest.size(),
                  "MD5 final failed.");
  return digest;
}

std::string SSOUtilities::hashedString(std::string_view text) {
  auto digest = hashedDataFromString(text);
  std::string encoded = encodedWebSafeBase64WithData(digest);
  // A 16-byte digest encodes to 24 characters ending in "==", so 22 characters remain.
  std::size_t first = encoded.find_first_not_of('=');
  if (first == std::string::npos) return {};
  std::size_t last = encoded.find_last_not_of('=');
  return encoded.substr(first, last - first + 1);
}

std::string SSOUtilities::encodedWebSafeBase64WithData(std::span<const std::uint8_t> data) {
  std::string encoded = platform::base64Encode(data);
  for (char& c : encoded) {
    if (c == '+') c = '-';
    // Only '+' and '/' are replaced; '=' padding is kept, and hashedString strips it.
    if (c == '/') c = '_';
  }
  return encoded;
}
