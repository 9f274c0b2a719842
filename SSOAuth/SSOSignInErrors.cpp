// Errors and texts of the interactive and external sign-in.
#include "SSOAuth/internal/SSOSignInErrors.h"

#include "SSOAuth/SSOError.h"
#include "SSOAuth/SSOResources.h"
#include "platform/base/format.h"

namespace sso_internal {

std::string signInText(std::int32_t stringID, const char* english) {
  auto text = SSOLocalizedString(stringID);
  // A translation is ignored when it is empty or equals the table's entry for the ID.
  const bool missing = text.empty() || text == kSSOAuthStringTable[static_cast<std::size_t>(stringID)];
  // The English text is also used when platform::formatCompatible rejects the translation against
  // it. Callers that format the text later therefore always get a compatible format.
  if (missing || !platform::formatCompatible(text, english)) return english;
  return text;
}

platform::Error mismatchedEmailError(const std::optional<std::string>& signedInEmail, const std::string& expectedEmail) {
  static constexpr const char* kEnglish = "You signed in as %@. Sign in as %@ to continue.";
  // An unknown signed-in address is formatted as an empty string. If the formatting still fails,
  // the raw English template with its %@ markers becomes the description.
  const std::string signedIn = signedInEmail.value_or(std::string());
  auto description = platform::formatWithFallback(SSOLocalizedString(SSOStringIDErrorMismatchedEmail), kEnglish,
                                                  signedIn, expectedEmail);
  return platform::Error::withDescription(kSSOErrorDomain, SSOErrorCodeMismatchedAccount,
                                          description.value_or(std::string(kEnglish)));
}

platform::Error internalSignInError(std::int64_t code, std::string debugDescription) {
  // Every internal error shows the same localised text to the user. The specific reason goes only
  // into the debug description.
  platform::InfoDictionary info;
  info[platform::kLocalizedDescriptionKey] =
      signInText(SSOStringIDErrorInternal, "Something went wrong while signing in. Try again.");
  info[kSSOErrorDebugDescriptionKey] = std::move(debugDescription);
  return platform::Error(kSSOErrorDomain, code, std::move(info));
}

}  // namespace sso_internal
