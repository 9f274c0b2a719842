// Feeds arbitrary text to the parsers of the account provider's answers: form-encoded token
// answers, JSON token answers and user info, "OAuthLogin" lines, query strings and base64url.
// Checks that what parses encodes back to the same pairs and that nothing faults.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fetcher/NFKOAuth2Authentication.h"
#include "fetcher/NFKOAuth2SignIn.h"
#include "fetcher/NFKOAuth2SignInInternal.h"
#include "fetcher/NFKURLArguments.h"

namespace {
void check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::Bytes bytes(data, data + size);

  if (auto pairs = NFKOAuth2Authentication::dictionaryWithResponseString(text)) {
    auto encoded = NFKOAuth2Authentication::encodedQueryParametersForDictionary(*pairs);
    auto again = NFKOAuth2Authentication::dictionaryWithResponseString(encoded);
    check(again && *again == *pairs);
  }

  auto arguments = nfk_dictionaryWithHttpArgumentsString(text);
  check(nfk_dictionaryWithHttpArgumentsString(nfk_httpArgumentsString(arguments)) == arguments);

  if (auto lines = NFKOAuth2SignInInternal::dictionaryWithClientLoginResponseString(text)) {
    for (const auto& [key, value] : *lines) {
      check(!key.empty() && !value.empty());
      check(key.find_first_of("\r\n=") == std::string::npos && value.find_first_of("\r\n") == std::string::npos);
    }
  }

  if (auto decoded = NFKOAuth2SignIn::decodeWebSafeBase64(text)) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == '=') --n;
    check(decoded->size() == n * 3 / 4);
  }

  auto auth = NFKOAuth2Authentication::make();
  auth->setKeysForResponseString(text);
  auth->setKeysForResponseJSONData(bytes);
  (void)auth->shouldRefreshAccessToken();
  (void)auth->description();
  (void)auth->persistenceResponseString();
  auto signIn = NFKOAuth2SignIn::make(auth, std::nullopt, nullptr, nullptr, nullptr);
  signIn->updateZantorUserInfoWithData(bytes);
  return 0;
}
