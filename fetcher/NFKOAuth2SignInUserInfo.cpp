// Learning the signed-in user (from the ID token or the user-info endpoint) and revoking a grant.
#include <cctype>
#include <limits>

#include "fetcher/NFKOAuth2SignIn.h"
#include "platform/base/json_reader.h"

using platform::Error;

namespace {

// Longest wait between retries of the user-info fetch.
constexpr double kUserInfoMaxRetryInterval = 15;

// A text's boolean value: true when its first character after blanks (and an optional sign and
// leading zeros) is Y, y, T, t or a digit 1 to 9.
bool booleanValueOfText(const std::string& text) {
  // Blanks, one sign and leading zeros are skipped before the deciding character. For example, "
  // -007" reaches '7' and gives true, "000" runs out and gives false, and "false" stops at 'f' and
  // gives false.
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i >= text.size()) return false;
  char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string forEmail(const std::shared_ptr<NFKOAuth2Authentication>& auth) {
  auto email = auth->userEmail();
  // Empty when no email is known, so the comment then ends after its fixed words.
  return email ? "for \"" + *email + "\"" : std::string();
}

std::shared_ptr<NFKSessionFetcher> fetcherFor(const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                              const platform::UrlRequest& request) {
  std::shared_ptr<NFKSessionFetcher> fetcher;
  // A fetcher service named by the authentication makes the fetcher. If there is none, or it
  // returns none, a standalone fetcher is made.
  if (auto service = auth->fetcherService().value_or(nullptr)) fetcher = service->fetcherWithRequest(request);
  if (!fetcher) fetcher = NFKSessionFetcher::fetcherWithRequest(request);
  // Caps the answer at the token-answer size limit.
  fetcher->setMaximumDownloadSize(kNFKSessionFetcherTokenAnswerMaximumSize);
  return fetcher;
}

}  // namespace

// ---- The class side

std::shared_ptr<NFKSessionFetcher> NFKOAuth2SignInClass::userInfoFetcherWithAuth(
    const std::shared_ptr<NFKOAuth2Authentication>& auth) const {
  auto url = zantorUserInfoURL();
  // Without a user-info URL, the request is built with no URL at all.
  platform::UrlRequest request = url ? platform::UrlRequest(*url) : platform::UrlRequest();
  request.setValueForHttpHeaderField(auth->userAgent(), "User-Agent");
  request.setValueForHttpHeaderField("no-cache", "Cache-Control");
  auto fetcher = fetcherFor(auth, request);
  fetcher->setAuthorizer(auth);  // the request carries the new access token
  fetcher->setRetryEnabled(true);
  fetcher->setMaxRetryInterval(kUserInfoMaxRetryInterval);
  fetcher->setComment("NFKOAuth2 user info " + forEmail(auth));
  return fetcher;
}

void NFKOAuth2SignInClass::revokeTokenForZantorAuthentication(const std::shared_ptr<NFKOAuth2Authentication>& auth) const {
  if (!auth) return;
  auto refreshToken = auth->refreshToken();
  // A revocation request is sent only for a nonempty refresh token on an authentication that can
  // authorize now and whose provider is Zantor. Any other case only resets.
  if (refreshToken && !refreshToken->empty() && auth->canAuthorizeNow() &&
      auth->serviceProvider() == kNFKOAuth2ServiceProviderZantor) {
    auto url = zantorRevocationURL();
    platform::UrlRequest request = url ? platform::UrlRequest(*url) : platform::UrlRequest();
    request.setHttpMethod("POST");
    request.setValueForHttpHeaderField("application/x-www-form-urlencoded", "Content-Type");
    request.setValueForHttpHeaderField(auth->userAgent(), "User-Agent");
    // The token goes in the body (RFC 7009), never in the URL.
    std::string body = "token=" + NFKOAuth2Authentication::encodedOAuthValueForString(*refreshToken);
    auto fetcher = fetcherFor(auth, request);
    fetcher->setBodyData(std::make_shared<const platform::Bytes>(body.begin(), body.end()));
    fetcher->setComment("NFKOAuth2 revoke token " + forEmail(auth));
    // The answer does not matter: the grant is reset here whatever the provider says.
    fetcher->beginFetchWithCompletionHandler([](NFKData, std::optional<Error>) {});
  }
  // Runs for every non-null authentication, right after the revocation request is begun and
  // without waiting for its answer.
  auth->reset();
}

// ---- Learning the user

void NFKOAuth2SignIn::fetchZantorUserInfo() {
  auto self = shared_from_this();
  auto auth = authentication();
  // When no profile fetch is asked for, the ID token's claims are tried first.
  if (!shouldFetchZantorUserProfile()) {
    auto idToken = auth->parameterForKey("id_token");
    if (idToken && idToken->string()) {
      const std::string& token = *idToken->string();
      std::size_t first = token.find('.');
      std::size_t second = first == std::string::npos ? first : token.find('.', first + 1);
      // The token must have exactly two dots. For example, "h.p.s" gives first 1 and second 3, so
      // the payload is substr(2, 1), which is "p". "h.p" and "a.b.c.d" are skipped.
      bool threeParts = second != std::string::npos && token.find('.', second + 1) == std::string::npos;
      if (threeParts) {
        if (auto claims = decodeWebSafeBase64(std::string_view(token).substr(first + 1, second - first - 1))) {
          updateZantorUserInfoWithData(*claims);
        }
      }
    }
    auto userID = auth->userID();
    auto email = auth->userEmail();
    // If the claims supplied both a nonempty user ID and email, sign-in finishes with no network
    // fetch. Otherwise it falls through to the user-info endpoint.
    if (userID && !userID->empty() && email && !email->empty()) {
      finishSignInWithError(std::nullopt);
      return;
    }
  }
  auto fetcher = objectClass().userInfoFetcherWithAuth(auth);
  // The fetcher is recorded as pending before it starts; infoFetcher clears it when the answer
  // comes.
  setPendingFetcher(fetcher);
  // The completion holds the sign-in strongly, so it lives until the answer arrives.
  fetcher->beginFetchWithCompletionHandler([self, fetcher](NFKData data, std::optional<Error> error) {
    self->infoFetcher(fetcher, std::move(data), std::move(error));
  });
  auth->notifyFetchIsRunning(true, fetcher, std::string(kNFKOAuth2FetchTypeUserInfo));
}

void NFKOAuth2SignIn::infoFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher, NFKData data,
                                  std::optional<Error> error) {
  auto self = shared_from_this();
  authentication()->notifyFetchIsRunning(false, fetcher, std::nullopt);
  setPendingFetcher(nullptr);
  // Data is applied only when there is no error, and the sign-in finishes with the error or with
  // none either way.
  if (!error && data) updateZantorUserInfoWithData(*data);
  finishSignInWithError(std::move(error));
}

void NFKOAuth2SignIn::updateZantorUserInfoWithData(const platform::Bytes& data) {
  auto profile = NFKOAuth2Authentication::dictionaryWithJSONData(data);
  if (!profile) return;  // not JSON, or not an object: no user info
  setUserProfile(profile);
  auto auth = authentication();
  auto text = [&](const char* key) -> std::optional<std::string> {
    const auto* value = profile->find(key);
    return value && value->string() ? std::optional<std::string>(*value->string()) : std::nullopt;
  };
  // A "sub" or "email" that is missing or not a string sets that value to nothing, so old values
  // do not survive a new profile.
  auth->setUserID(text("sub"));
  auth->setUserEmail(text("email"));
  std::optional<std::string> verified;
  // email_verified becomes "1" or "0" from a boolean, a text or a number. For example, "true"
  // gives "1", "no" gives "0" and 0 gives "0". An absent key or any other kind leaves it unset.
  if (const auto* value = profile->find("email_verified")) {
    if (auto flag = value->boolValue()) {
      verified = *flag ? "1" : "0";
    } else if (const std::string* string = value->string()) {
      verified = booleanValueOfText(*string) ? "1" : "0";
    } else if (auto number = value->doubleValue()) {
      verified = *number != 0 ? "1" : "0";
    }
  }
  auth->setUserEmailIsVerified(verified);
}
