// The outside browser's return: the host app's open-URL entries, the pending external sign-in and
// the exchange of the browser's authorisation code for the account's tokens.
#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOError.h"
#include "SSOAuth/SSOService.h"
#include "SSOAuth/SSOServiceExternalAuthState.h"
#include "SSOAuth/SSOUtilities.h"
#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/internal/SSOSignInErrors.h"
#include "fetcher/NFKLogger.h"
#include "fetcher/NFKOAuth2Authentication.h"

namespace {

// The URL without its query and fragment: what a log or an error may show of a callback URL, whose
// query can hold a code.
std::string withoutQuery(const platform::Url& url) {
  // find_first_of returns npos when the text has neither '?' nor '#', and substr(0, npos) then
  // keeps the whole text. For example, "app:/cb?code=x#y" gives "app:/cb".
  const auto& text = url.absoluteString();
  return text.substr(0, text.find_first_of("?#"));
}

}  // namespace

// Copied under externalMutex_; the result is null when no external sign-in is pending.
std::shared_ptr<SSOServiceExternalAuthState> SSOService::externalAuthState() const {
  std::lock_guard lock(externalMutex_);
  return externalAuthState_;
}

void SSOService::setExternalAuthState(std::shared_ptr<SSOServiceExternalAuthState> state) {
  std::shared_ptr<SSOServiceExternalAuthState> replaced;
  {
    std::lock_guard lock(externalMutex_);
    // Swapping under the lock means two sign-ins can never both be pending. The replaced state is
    // answered after the lock is released, so externalMutex_ is never held while the state takes
    // its own mutex. Passing null simply clears the pending sign-in.
    replaced = std::exchange(externalAuthState_, std::move(state));
  }
  // A replaced sign-in still gets its one answer.
  if (replaced) replaced->invokeCallbackWithIdentity(nullptr, errorForCancelWithDismissal(true));
}

bool SSOService::applicationOpenURL(const std::shared_ptr<platform::Application>&, const platform::Url& url,
                                    const platform::InfoDictionary&) {
  return handleExternalAuthOpenURL(url);
}

// The source application and the annotation are not looked at; the URL alone decides.
bool SSOService::applicationOpenURLSourceApplication(const std::shared_ptr<platform::Application>& application,
                                                     const platform::Url& url, const std::optional<std::string>&,
                                                     const std::any&) {
  return applicationOpenURL(application, url, {});
}

bool SSOService::applicationDidFinishLaunchingWithOptions(const std::shared_ptr<platform::Application>&,
                                                          const platform::InfoDictionary&, SignInCallback) {
  // Launch options are never inspected, so this always reports false.
  return false;
}

// Returns false, leaving any pending state untouched, when the outside browser is disabled,
// nothing is pending, or the URL is not the callback URL.
bool SSOService::handleExternalAuthOpenURL(const platform::Url& url) {
  if (!configuration_->enableSafariVC()) return false;
  std::shared_ptr<SSOServiceExternalAuthState> state;
  {
    std::lock_guard lock(externalMutex_);
    if (!externalAuthState_) return false;
    // The callback URL itself, then its query or fragment: never a longer path that merely starts
    // the same way.
    const std::string prefix = configuration_->callbackURLString();
    const auto& text = url.absoluteString();
    // rfind(prefix, 0) only matches the prefix at position 0. With prefix "app:/cb", the URLs
    // "app:/cb" and "app:/cb?x" pass, while "app:/cb2" is rejected by the next check.
    if (text.rfind(prefix, 0) != 0) return false;
    if (text.size() > prefix.size() && text[prefix.size()] != '?' && text[prefix.size()] != '#') return false;
    // The state is removed in the same locked step as the match. A second delivery of the same URL
    // then finds nothing and returns false, so one browser return finishes at most one sign-in.
    state = std::exchange(externalAuthState_, nullptr);
  }
  continueAuthenticationForURL(url, state);
  return true;
}

void SSOService::continueAuthenticationForURL(const platform::Url& url,
                                              const std::shared_ptr<SSOServiceExternalAuthState>& state) {
  if (!state) return;
  // A missing query, a missing authorization_code or an empty one all end as an
  // unexpected-response error. The log and the error show the URL only up to its query, keeping
  // the query's contents out of both.
  auto answer = NFKOAuth2Authentication::dictionaryWithResponseString(url.query());
  std::optional<std::string> code;
  if (answer) {
    if (auto it = answer->find("authorization_code"); it != answer->end() && !it->second.empty()) code = it->second;
  }
  if (!code) {
    std::string debug = "Unable to handle URL: " + withoutQuery(url);
    NFKLogger::sharedLogger()->logError("%@", debug);
    state->invokeCallbackWithIdentity(nullptr, sso_internal::internalSignInError(SSOErrorCodeUnexpectedResponse, debug));
    return;
  }
  // The verifier comes from the advice that started this sign-in. Without it, the code cannot be
  // exchanged, so the sign-in ends with SSOErrorCodeNoCodeVerifier.
  auto verifier = state->verifier();
  if (!verifier) {
    state->invokeCallbackWithIdentity(nullptr, sso_internal::internalSignInError(
                                                   SSOErrorCodeNoCodeVerifier, "Callback received while in incorrect state"));
    return;
  }
  auto identity = SSOIdentityPrivate::make(configuration_);
  auto self = shared_from_this();
  // The lambda holds the service, the new identity and the state until the code exchange answers.
  // Each outcome, including a failed exchange, ends with exactly one invokeCallbackWithIdentity.
  identity->authenticateWithCode(*code, *verifier, [self, identity, state](std::optional<platform::Error> error) {
    if (error) return state->invokeCallbackWithIdentity(nullptr, error);
    auto expected = state->expectedEmail();
    // Only a sign-in that was given an expected e-mail is checked. Any other account is accepted
    // as a new one.
    if (expected && !SSOUtilities::isEmail(expected, identity->userEmail())) {
      return state->invokeCallbackWithIdentity(nullptr, sso_internal::mismatchedEmailError(identity->userEmail(), *expected));
    }
    std::shared_ptr<SSOIdentityPrivate> stored;
    std::optional<platform::Error> writeError;
    if (!self->writeAndAuthorizeIdentity(identity, stored, writeError)) {
      return state->invokeCallbackWithIdentity(
          nullptr, writeError.value_or(sso_internal::internalSignInError(SSOErrorCodeUnexpectedResponse,
                                                                         "The account could not be stored.")));
    }
    // The identity handed on is the one writeAndAuthorizeIdentity stored, not the one that did the
    // exchange.
    state->invokeCallbackWithIdentity(stored, std::nullopt);
  });
}

// Takes the pending state under the lock and answers it with `error`. Returns false, and calls
// nothing, when no external sign-in was pending.
bool SSOService::finishExternalSignInWithError(const platform::Error& error) {
  std::shared_ptr<SSOServiceExternalAuthState> state;
  {
    std::lock_guard lock(externalMutex_);
    state = std::exchange(externalAuthState_, nullptr);
  }
  if (!state) return false;
  state->invokeCallbackWithIdentity(nullptr, error);
  return true;
}
