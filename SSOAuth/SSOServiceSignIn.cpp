// The interactive sign-in: advice from the provider, the UI delegate's web sign-in or outside
// browser, and the storing of the signed-in account. One SSOInteractiveSignIn object carries a sign-in
// from the call to its callback; it holds the service and the UI delegate until then.
#include <mutex>

#include "SSOAuth/SSOAuthAdvice.h"
#include "SSOAuth/SSOConfiguration.h"
#include "SSOAuth/SSOError.h"
#include "SSOAuth/SSOResources.h"
#include "SSOAuth/SSOSafariSignInDelegate.h"
#include "SSOAuth/SSOService.h"
#include "SSOAuth/SSOServiceExternalAuthState.h"
#include "SSOAuth/SSOServiceSignInUIDelegate.h"
#include "SSOAuth/SSOUtilities.h"
#include "SSOAuth/internal/SSORequests.h"
#include "SSOAuth/internal/SSOSignInErrors.h"
#include "fetcher/NFKOAuth2SignInInternal.h"
#include "platform/base/assert.h"
#include "platform/base/process_info.h"
#include "platform/dispatch/main_queue.h"
#include "platform/net/http_headers.h"

namespace {

using platform::Error;

// Whether `url` is https on the provider's accounts host ("host" or "host:port"; no port means 443
// on both sides), the only place a sign-in page may come from.
bool isOnAccountsHost(const platform::Url& url) {
  auto accounts = platform::Url::parse("https://" + NFKOAuth2SignInInternal::accountsHost() + "/");
  if (!accounts || !accounts->host() || !url.host() || url.user()) return false;
  return platform::equalsIgnoringCase(url.scheme().value_or(""), "https") &&
         platform::equalsIgnoringCase(*url.host(), *accounts->host()) &&
         url.port().value_or(443) == accounts->port().value_or(443);
}

// nullopt means the profile named no services (no profile, no key, or not an array). This differs
// from an empty list. Non-string items are skipped, so ["a", 1, "b"] gives {"a", "b"}.
std::optional<std::vector<std::string>> servicesOf(const std::shared_ptr<platform::json::Object>& profile) {
  if (!profile) return std::nullopt;
  const auto* value = profile->find("services");
  if (!value || !value->array()) return std::nullopt;
  std::vector<std::string> services;
  for (const auto& item : *value->array()) {
    if (item.string()) services.push_back(*item.string());
  }
  return services;
}

}  // namespace

// Nothing outside holds this object once it has started. The lambdas it hands out capture
// shared_from_this(), and that keeps it alive until each one has run.
class SSOInteractiveSignIn : public std::enable_shared_from_this<SSOInteractiveSignIn> {
 public:
  SSOInteractiveSignIn(std::shared_ptr<SSOService> service, std::shared_ptr<SSOServiceSignInUIDelegate> delegate,
                    std::optional<std::string> expectedEmail, SSOService::SignInCallback callback)
      : service_(std::move(service)),
        delegate_(std::move(delegate)),
        expectedEmail_(std::move(expectedEmail)),
        callback_(std::move(callback)),
        identity_(SSOIdentityPrivate::make(service_->configuration())) {}

  // The delegate is asked to begin on a later main-queue turn, while the advice request starts at
  // once. adviceArrived can therefore come before or after the delegate has its completion. The
  // completion leads to webSignInEnded.
  void start() {
    auto self = shared_from_this();
    platform::MainQueue::instance()->async([self] {
      if (auto delegate = self->delegate()) {
        delegate->serviceWillBeginSignInWithCallback(
            self->service(), [self](std::shared_ptr<platform::json::Object> profile,
                                    const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                    const std::optional<Error>& error) { self->webSignInEnded(profile, auth, error); });
      }
    });
    identity_->requestAuthAdviceReauthenticating(
        expectedEmail_, [self](std::shared_ptr<SSOAuthAdvice> advice, std::optional<Error> error) {
          self->adviceArrived(std::move(advice), std::move(error));
        });
  }

 private:
  // Empty once finish has moved the field out. Callers check for null before using the result.
  std::shared_ptr<SSOService> service() const {
    std::lock_guard lock(mutex_);
    return service_;
  }
  // Like service(), this returns null after finish, which the other steps treat as a cancelled
  // sign-in.
  std::shared_ptr<SSOServiceSignInUIDelegate> delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_;
  }

  // The finishing step: once, on the main thread; lets go of the service and the delegate.
  void finish(std::shared_ptr<SSOIdentityPrivate> identity, std::optional<Error> error) {
    // Any thread may end the sign-in; re-posting here makes sure the delegate and the caller's
    // callback are only ever called on the main thread.
    if (!platform::isMainThread()) {
      platform::MainQueue::instance()->async(
          [self = shared_from_this(), identity, error] { self->finish(identity, error); });
      return;
    }
    std::shared_ptr<SSOService> service;
    std::shared_ptr<SSOServiceSignInUIDelegate> delegate;
    SSOService::SignInCallback callback;
    {
      std::lock_guard lock(mutex_);
      // finished_ makes every later call return here. Moving the service, the delegate and the
      // callback out lets go of them as soon as the sign-in is over.
      if (finished_) return;
      finished_ = true;
      service = std::move(service_);
      delegate = std::move(delegate_);
      callback = std::move(callback_);
    }
    // With no caller callback, the delegate is not told either, as the delegate header describes.
    if (!callback) return;
    if (delegate) delegate->serviceWillInvokeSignInCallback(service);
    callback(std::move(identity), std::move(error));
  }

  // This is the callback given to SSOServiceExternalAuthState. Its captured self keeps the sign-in
  // alive for as long as the external state is pending.
  SSOServiceExternalAuthState::Callback finishingCallback() {
    return [self = shared_from_this()](std::shared_ptr<SSOIdentityPrivate> identity, std::optional<Error> error) {
      self->finish(std::move(identity), std::move(error));
    };
  }

  void showDialog(std::int32_t titleID, const char* english, const Error& error) {
    auto delegate = this->delegate();
    auto self = shared_from_this();
    // Whatever error the dialog shows, the sign-in ends as a cancel without dismissal once the
    // user acknowledges it. If the delegate is already gone, the sign-in ends immediately.
    auto acknowledged = [self] { self->finish(nullptr, SSOService::errorForCancelWithDismissal(false)); };
    if (!delegate) return acknowledged();
    delegate->serviceShowDialogWithTitle(service(), sso_internal::signInText(titleID, english), error, acknowledged);
  }

  void adviceArrived(std::shared_ptr<SSOAuthAdvice> advice, std::optional<Error> error) {
    auto service = this->service();
    // Clearing the flag once the advice answers lets signInWithUserEmail accept a new sign-in from
    // here on.
    if (service) service->isSigningInWithController_ = false;
    if (error || !advice) {
      showDialog(SSOStringIDErrorNetworkError, "Network error",
                 error.value_or(sso_internal::unexpectedResponseError(std::string("No sign-in advice."))));
      return;
    }
    if (auto adviceError = SSOService::errorFromAuthAdvice(*advice)) {
      showDialog(SSOStringIDErrorServerError, "Server error", *adviceError);
      return;
    }
    const auto code = advice->adviceCode();
    // Only the embedded and external codes can go on; every other code ends the sign-in without a
    // dialog.
    if (code != SSOAuthAdviceCodeEmbedded && code != SSOAuthAdviceCodeExternal) {
      finish(nullptr, sso_internal::unexpectedResponseError(std::string("Received unexpected advice code.")));
      return;
    }
    // A page from anywhere else could collect the user's password: nothing is loaded.
    const auto& uri = advice->URI();
    // Embedded advice without a URI is allowed, because the delegate then shows the default page.
    // External advice needs a URI, and any URI given must be on the accounts host.
    if ((uri && !isOnAccountsHost(*uri)) || (code == SSOAuthAdviceCodeExternal && !uri)) {
      finish(nullptr, sso_internal::unexpectedResponseError(
                          std::string("The advised sign-in page is not on the provider's accounts host.")));
      return;
    }
    auto delegate = this->delegate();
    if (!service || !delegate) return finish(nullptr, SSOService::errorForCancelWithDismissal(true));
    if (code == SSOAuthAdviceCodeExternal) {
      // The state is registered before the delegate opens the browser, so a return URL always
      // finds it. Registering also answers any older pending external state with a dismiss cancel.
      auto state = std::make_shared<SSOServiceExternalAuthState>(advice->verifier(), expectedEmail_, finishingCallback());
      service->setExternalAuthState(state);
      // Without an outside browser the callback URL can never come back.
      if (!service->configuration()->enableSafariVC() || !SSOHasSafariSignIn()) {
        // This takes back the state just registered and answers it through finishingCallback, so
        // the sign-in ends through finish. The delegate is never asked to start.
        service->finishExternalSignInWithError(
            sso_internal::unexpectedResponseError(std::string("No external sign-in is available for the advice.")));
        return;
      }
    }
    delegate->serviceStartSignInWithAuthAdvice(service, advice);
  }

  void webSignInEnded(std::shared_ptr<platform::json::Object> profile, std::shared_ptr<NFKOAuth2Authentication> auth,
                      std::optional<Error> error) {
    if (!platform::isMainThread()) {
      platform::MainQueue::instance()->async([self = shared_from_this(), profile, auth, error] {
        self->webSignInEnded(profile, auth, error);
      });
      return;
    }
    {
      std::lock_guard lock(mutex_);
      // Only the first end of the web sign-in counts. An end that arrives after the sign-in has
      // already finished, for example through the external path, is ignored.
      if (webSignInEnded_ || finished_) return;
      webSignInEnded_ = true;
    }
    if (error) {
      // Closing the window is reported to the caller as the same dismiss cancel that
      // SSOService::isSignInCancelledError recognises.
      if (error->is(kNFKOAuth2ErrorDomain, NFKOAuth2ErrorWindowClosed)) error = SSOService::errorForCancelWithDismissal(true);
      return finish(nullptr, error);
    }
    if (!auth) {
      return finish(nullptr, sso_internal::unexpectedResponseError(std::string("The sign-in ended without tokens.")));
    }
    identity_->setAuth(auth);
    auth->setScope(std::string(kSSOLoginScope));
    // nullopt is passed on when the profile named no services, rather than an empty list.
    identity_->saveServiceBits(servicesOf(profile));
    if (expectedEmail_ && !SSOUtilities::isEmail(expectedEmail_, identity_->userEmail())) {
      return finish(nullptr, sso_internal::mismatchedEmailError(identity_->userEmail(), *expectedEmail_));
    }
    auto service = this->service();
    if (!service) return finish(nullptr, SSOService::errorForCancelWithDismissal(true));
    std::shared_ptr<SSOIdentityPrivate> stored;
    std::optional<Error> writeError;
    // On success the caller gets the stored identity, not identity_. A failure without its own
    // error falls back to an unexpected-response error.
    if (!service->writeAndAuthorizeIdentity(identity_, stored, writeError)) {
      return finish(nullptr, writeError.value_or(sso_internal::unexpectedResponseError(std::nullopt)));
    }
    finish(stored, std::nullopt);
  }

  mutable std::mutex mutex_;  // guards the fields up to the flags
  std::shared_ptr<SSOService> service_;
  std::shared_ptr<SSOServiceSignInUIDelegate> delegate_;
  const std::optional<std::string> expectedEmail_;
  SSOService::SignInCallback callback_;
  // Set once by finish; every later entry point checks it and returns.
  bool finished_ = false;
  // Set by the first webSignInEnded, so later completions from the delegate are ignored.
  bool webSignInEnded_ = false;
  // The same identity asks for the advice and receives the web sign-in's tokens.
  const std::shared_ptr<SSOIdentityPrivate> identity_;
};

void SSOService::signInWithUserEmail(const std::optional<std::string>& userEmail,
                                     const std::shared_ptr<SSOServiceSignInUIDelegate>& UIDelegate,
                                     SignInCallback callback) {
  PLATFORM_ASSERT(UIDelegate != nullptr, "delegate must be set for sign in.");
  // While an earlier sign-in waits for its advice, a new call returns at once and its callback is
  // dropped.
  if (isSigningInWithController_) return;
  isSigningInWithController_ = true;
  // The pointer is not kept here. The callbacks set up in start() keep the sign-in alive.
  std::make_shared<SSOInteractiveSignIn>(shared_from_this(), UIDelegate, userEmail, std::move(callback))->start();
}

void SSOService::signInWithUIDelegate(const std::shared_ptr<SSOServiceSignInUIDelegate>& UIDelegate,
                                      SignInCallback callback) {
  signInWithUserEmail(std::nullopt, UIDelegate, std::move(callback));
}

void SSOService::reauthenticateUser(const std::string& userEmail,
                                    const std::shared_ptr<SSOServiceSignInUIDelegate>& UIDelegate,
                                    SignInCallback callback) {
  signInWithUserEmail(userEmail, UIDelegate, std::move(callback));
}

void SSOService::reauthenticateIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity,
                                        const std::shared_ptr<SSOServiceSignInUIDelegate>& UIDelegate,
                                        SignInCallback callback) {
  PLATFORM_ASSERT(identity != nullptr, "identity is mandatory");
  // Cached authorizers for the identity are dropped before reauthenticating, whether or not the
  // identity has an e-mail.
  removeCachedAuthorizersForIdentity(*identity);
  auto email = identity->userEmail();
  if (!email) {
    // Only an identity read from another program's damaged item lacks one; it cannot be matched.
    if (callback) {
      // The missing-e-mail error is posted rather than called directly, so the caller hears back
      // on the main queue, as with every other result.
      platform::MainQueue::instance()->async([callback = std::move(callback)] {
        callback(nullptr, sso_internal::internalSignInError(SSOErrorCodeMissingIdentity, "The identity has no e-mail."));
      });
    }
    return;
  }
  reauthenticateUser(*email, UIDelegate, std::move(callback));
}

// Returns nullopt when the advice carries no error. "invalid_token" maps to
// SSOErrorCodeInvalidToken with the account text, and any other error text maps to
// SSOErrorCodeUnexpectedResponse. The raw error, its description and its URI are copied into the
// info dictionary when present.
std::optional<platform::Error> SSOService::errorFromAuthAdvice(const SSOAuthAdvice& advice) {
  const auto& text = advice.error();
  if (!text) return std::nullopt;
  const bool invalidToken = *text == "invalid_token";
  platform::InfoDictionary info;
  info[platform::kLocalizedDescriptionKey] =
      invalidToken ? sso_internal::signInText(SSOStringIDErrorAccountUnknownError,
                                              "This account can't be used right now. Sign in again.")
                   : sso_internal::signInText(SSOStringIDErrorUnexpectedResponse,
                                              "The account service sent an unexpected response.");
  info[kSSOErrorOAuth2ErrorCodeKey] = *text;
  if (advice.errorDescription()) info[kSSOErrorAuthAdviceErrorDescriptionKey] = *advice.errorDescription();
  if (advice.errorURI()) info[kSSOErrorURLKey] = *advice.errorURI();
  return platform::Error(kSSOErrorDomain, invalidToken ? SSOErrorCodeInvalidToken : SSOErrorCodeUnexpectedResponse,
                         std::move(info));
}
