// Small text operations of the sign-in library: e-mail comparison, scope lists, the salted hash
// behind hashed user ids and URL-safe base64. Stateless; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The account provider's two consumer mail domains; the first is the domain of an address given
// without one.
inline constexpr const char* kSSOMainConsumerMailDomain = "zmail.com";
inline constexpr const char* kSSOOtherConsumerMailDomain = "zantormail.com";

class SSOUtilities {
 public:
  // Whether two addresses name one mailbox: equal ignoring case; otherwise equal domains (ignoring
  // case) and equal local parts ignoring case, and, at the consumer domains, ignoring dots.
  static bool isEmail(const std::optional<std::string>& email, const std::optional<std::string>& otherEmail);
  // The union of the scope lists in first-seen order, without empty texts.
  static std::vector<std::string> arrayWithScopes(const std::vector<std::vector<std::string>>& scopeLists);
  // MD5 of the salt followed by the UTF-8 text.
  static std::array<std::uint8_t, 16> hashedDataFromString(std::string_view text);
  // URL-safe base64 of hashedDataFromString without "=": 22 characters.
  static std::string hashedString(std::string_view text);
  // Standard base64 with its "=" padding, then "+" -> "-" and "/" -> "_".
  static std::string encodedWebSafeBase64WithData(std::span<const std::uint8_t> data);
};
