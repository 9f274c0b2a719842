// The web sign-in screen: creation, properties, and the class operations on the saved grant.
#include "fetcher/signin_view/NFKOAuth2ViewControllerTouch.h"

#include "fetcher/signin_view/NFKOAuth2Keychain.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/timer.h"

namespace {

// The sign-in class used by every controller in the process is kept as a pointer in a
// function-local static, so setSignInClass can repoint it. It starts at NFKOAuth2SignIn's class
// object. Only the address is kept, so whatever it points to must outlive every later use.
const NFKOAuth2SignInClass*& currentSignInClass() {
  static const NFKOAuth2SignInClass* signInClass = &NFKOAuth2SignIn::classObject();
  return signInClass;
}

// The saved grant's account.
constexpr const char* kKeychainAccount = "OAuth";

// Builds the controller with make_shared before `init` runs, so that init can call controllerPtr()
// and give out weak references. When `init` answers false, the new object is dropped and the
// caller gets nullptr.
template <class Init>
std::shared_ptr<NFKOAuth2ViewControllerTouch> made(Init init) {
  auto controller = std::make_shared<NFKOAuth2ViewControllerTouch>();
  return init(*controller) ? controller : nullptr;
}

}  // namespace

NFKOAuth2ViewControllerTouch::NFKOAuth2ViewControllerTouch() = default;

// The delegate is detached before the web view stops, so no callback caused by stopLoading reaches
// a controller that is being destroyed.
NFKOAuth2ViewControllerTouch::~NFKOAuth2ViewControllerTouch() {
  if (webView_) {
    webView_->setDelegate({});
    webView_->stopLoading();
  }
}

// ---- Creation

void NFKOAuth2ViewControllerTouch::makeSignIn(std::shared_ptr<NFKOAuth2Authentication> auth,
                                              std::optional<platform::Url> authorizationURL) {
  // The callbacks capture only a weak pointer, so they keep nothing alive themselves and do
  // nothing once the controller is gone. The controller is passed strongly, as the sign-in's
  // delegate, through controllerPtr().
  std::weak_ptr<NFKOAuth2ViewControllerTouch> weak = controllerPtr();
  signIn_ = signInClass().makeSignIn(
      std::move(auth), std::move(authorizationURL), controllerPtr(),
      [weak](const std::shared_ptr<NFKOAuth2SignIn>& signIn, const std::optional<platform::UrlRequest>& request) {
        if (auto controller = weak.lock()) controller->signInDisplayRequest(signIn, request);
      },
      [weak](const std::shared_ptr<NFKOAuth2SignIn>& signIn, const std::shared_ptr<NFKOAuth2Authentication>& auth,
             const std::optional<platform::Error>& error) {
        if (auto controller = weak.lock()) controller->signInFinished(signIn, auth, error);
      });
}

// Every init… and controllerWith… path ends here. The sign-in is made from signInClass() at this
// moment, so setSignInClass must run before creation to affect this controller.
void NFKOAuth2ViewControllerTouch::initWithAuthentication(std::shared_ptr<NFKOAuth2Authentication> auth,
                                                          std::optional<platform::Url> authorizationURL,
                                                          std::optional<std::string> keychainItemName,
                                                          std::shared_ptr<void> delegate,
                                                          NFKOAuth2ViewControllerCompletionHandler finishedSelector) {
  delegate_ = std::move(delegate);
  finishedSelector_ = std::move(finishedSelector);
  makeSignIn(std::move(auth), std::move(authorizationURL));
  keychainItemName_ = std::move(keychainItemName);
  savedCookiePolicy_.reset();
}

// Runs the designated initialiser with no delegate and no selector, then keeps the handler.
// deliverResult calls the selector only while a delegate is held, so this path reports through
// completionHandler_ alone.
void NFKOAuth2ViewControllerTouch::initWithAuthentication(std::shared_ptr<NFKOAuth2Authentication> auth,
                                                          std::optional<platform::Url> authorizationURL,
                                                          std::optional<std::string> keychainItemName,
                                                          NFKOAuth2ViewControllerCompletionHandler completionHandler) {
  initWithAuthentication(std::move(auth), std::move(authorizationURL), std::move(keychainItemName), nullptr, nullptr);
  completionHandler_ = std::move(completionHandler);
}

// This class never refuses: it builds the standard authentication and page from the current
// signInClass() and answers true.
bool NFKOAuth2ViewControllerTouch::initWithScope(std::optional<std::string> scope, std::optional<std::string> clientID,
                                                 std::optional<std::string> clientSecret,
                                                 std::optional<std::string> keychainItemName,
                                                 NFKOAuth2ViewControllerCompletionHandler completionHandler) {
  const auto& signInClass = NFKOAuth2ViewControllerTouch::signInClass();
  initWithAuthentication(
      signInClass.standardZantorAuthenticationForScope(std::move(scope), std::move(clientID), std::move(clientSecret)),
      signInClass.zantorAuthorizationURL(), std::move(keychainItemName), std::move(completionHandler));
  return true;
}

// Not virtual: a subclass that overrides the other overload to refuse does not affect this one.
bool NFKOAuth2ViewControllerTouch::initWithScope(std::optional<std::string> scope, std::optional<std::string> clientID,
                                                 std::optional<std::string> clientSecret,
                                                 std::optional<std::string> keychainItemName,
                                                 std::shared_ptr<void> delegate,
                                                 NFKOAuth2ViewControllerCompletionHandler finishedSelector) {
  const auto& signInClass = NFKOAuth2ViewControllerTouch::signInClass();
  initWithAuthentication(
      signInClass.standardZantorAuthenticationForScope(std::move(scope), std::move(clientID), std::move(clientSecret)),
      signInClass.zantorAuthorizationURL(), std::move(keychainItemName), std::move(delegate),
      std::move(finishedSelector));
  return true;
}

// The object made is always of this exact class, so initWithScope answers true and the result is
// never nullptr. The lambda moves from the parameters by reference, which is sound because made()
// calls it at once.
std::shared_ptr<NFKOAuth2ViewControllerTouch> NFKOAuth2ViewControllerTouch::controllerWithScope(
    std::optional<std::string> scope, std::optional<std::string> clientID, std::optional<std::string> clientSecret,
    std::optional<std::string> keychainItemName, NFKOAuth2ViewControllerCompletionHandler completionHandler) {
  return made([&](NFKOAuth2ViewControllerTouch& c) {
    return c.initWithScope(std::move(scope), std::move(clientID), std::move(clientSecret), std::move(keychainItemName),
                           std::move(completionHandler));
  });
}

std::shared_ptr<NFKOAuth2ViewControllerTouch> NFKOAuth2ViewControllerTouch::controllerWithScope(
    std::optional<std::string> scope, std::optional<std::string> clientID, std::optional<std::string> clientSecret,
    std::optional<std::string> keychainItemName, std::shared_ptr<void> delegate,
    NFKOAuth2ViewControllerCompletionHandler finishedSelector) {
  return made([&](NFKOAuth2ViewControllerTouch& c) {
    return c.initWithScope(std::move(scope), std::move(clientID), std::move(clientSecret), std::move(keychainItemName),
                           std::move(delegate), std::move(finishedSelector));
  });
}

// initWithAuthentication returns nothing, so the lambda answers true and a controller is always
// returned.
std::shared_ptr<NFKOAuth2ViewControllerTouch> NFKOAuth2ViewControllerTouch::controllerWithAuthentication(
    std::shared_ptr<NFKOAuth2Authentication> auth, std::optional<platform::Url> authorizationURL,
    std::optional<std::string> keychainItemName, NFKOAuth2ViewControllerCompletionHandler completionHandler) {
  return made([&](NFKOAuth2ViewControllerTouch& c) {
    c.initWithAuthentication(std::move(auth), std::move(authorizationURL), std::move(keychainItemName),
                             std::move(completionHandler));
    return true;
  });
}

std::shared_ptr<NFKOAuth2ViewControllerTouch> NFKOAuth2ViewControllerTouch::controllerWithAuthentication(
    std::shared_ptr<NFKOAuth2Authentication> auth, std::optional<platform::Url> authorizationURL,
    std::optional<std::string> keychainItemName, std::shared_ptr<void> delegate,
    NFKOAuth2ViewControllerCompletionHandler finishedSelector) {
  return made([&](NFKOAuth2ViewControllerTouch& c) {
    c.initWithAuthentication(std::move(auth), std::move(authorizationURL), std::move(keychainItemName),
                             std::move(delegate), std::move(finishedSelector));
    return true;
  });
}

// ---- Class operations

const NFKOAuth2SignInClass& NFKOAuth2ViewControllerTouch::signInClass() { return *currentSignInClass(); }

// Only the address is stored, so the given class object must outlive every later signInClass()
// call. Controllers that already exist keep the sign-in they were made with.
void NFKOAuth2ViewControllerTouch::setSignInClass(const NFKOAuth2SignInClass& signInClass) {
  currentSignInClass() = &signInClass;
}

// Builds a fresh authentication from the current sign-in class's token URL and native-client
// redirect URI, then fills it from the keychain. `error`, when given, receives any read failure,
// not-found included.
std::shared_ptr<NFKOAuth2Authentication> NFKOAuth2ViewControllerTouch::authForZantorFromKeychainForName(
    const std::string& keychainItemName, std::optional<std::string> clientID, std::optional<std::string> clientSecret,
    std::optional<platform::Error>* error) {
  const auto& signInClass = NFKOAuth2ViewControllerTouch::signInClass();
  auto auth = NFKOAuth2Authentication::authenticationWithServiceProvider(
      kNFKOAuth2ServiceProviderZantor, signInClass.zantorTokenURL(), signInClass.nativeClientRedirectURI(),
      std::move(clientID), std::move(clientSecret));
  // Returned also when nothing was saved: the caller asks canAuthorize.
  (void)authorizeFromKeychainForName(keychainItemName, auth, error);
  return auth;
}

// The access token is cleared before the read, so a failed read leaves `auth` without its earlier
// token. The item is looked up with the name as service and kKeychainAccount as account. An item
// with no data answers false with no error set.
bool NFKOAuth2ViewControllerTouch::authorizeFromKeychainForName(const std::string& keychainItemName,
                                                                const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                                                std::optional<platform::Error>* error) {
  auth->setAccessToken(std::nullopt);
  auto password = NFKOAuth2Keychain::defaultKeychain()->passwordForService(keychainItemName, kKeychainAccount, error);
  if (!password) return false;
  auth->setKeysForResponseString(*password);
  return true;
}

// A keychain failure comes back only as false; no error is reported.
bool NFKOAuth2ViewControllerTouch::removeAuthFromKeychainForName(const std::string& keychainItemName) {
  return NFKOAuth2Keychain::defaultKeychain()->removePasswordForService(keychainItemName, kKeychainAccount);
}

// The old item is removed before the check, so an authentication that cannot authorise now erases
// the saved grant and fails with NFKOAuth2ErrorTokenUnavailable. An accessibility of nothing
// becomes AfterFirstUnlockThisDeviceOnly.
bool NFKOAuth2ViewControllerTouch::saveParamsToKeychainForName(const std::string& keychainItemName,
                                                               std::optional<platform::KeychainAccessibility> accessibility,
                                                               const std::shared_ptr<NFKOAuth2Authentication>& auth,
                                                               std::optional<platform::Error>* error) {
  auto keychain = NFKOAuth2Keychain::defaultKeychain();
  (void)keychain->removePasswordForService(keychainItemName, kKeychainAccount);
  if (!auth->canAuthorizeNow()) {
    if (error) *error = platform::Error(kNFKOAuth2ErrorDomain, NFKOAuth2ErrorTokenUnavailable);
    return false;
  }
  return keychain->setPassword(auth->persistenceResponseString(), keychainItemName,
                               accessibility.value_or(platform::KeychainAccessibility::AfterFirstUnlockThisDeviceOnly),
                               kKeychainAccount, error);
}

void NFKOAuth2ViewControllerTouch::revokeTokenForZantorAuthentication(const std::shared_ptr<NFKOAuth2Authentication>& auth) {
  signInClass().revokeTokenForZantorAuthentication(auth);
}

// ---- Properties

std::shared_ptr<NFKOAuth2Authentication> NFKOAuth2ViewControllerTouch::authentication() const {
  // nullptr until an init… method has made the sign-in.
  return signIn_ ? signIn_->authentication() : nullptr;
}

bool NFKOAuth2ViewControllerTouch::showsInitialActivityIndicator() const {
  // For example, mode 0 with an initial HTML string gives false and mode 0 without one gives true.
  // Mode 1 always gives true and mode -1 always gives false.
  return indicatorMode_ == 1 || (indicatorMode_ == 0 && !initialHTMLString_);
}

// The interval lives in the sign-in: before init, this reads 0 and the setter drops the value, so
// set it after an init… method.
double NFKOAuth2ViewControllerTouch::networkLossTimeoutInterval() const {
  return signIn_ ? signIn_->networkLossTimeoutInterval() : 0;
}

void NFKOAuth2ViewControllerTouch::setNetworkLossTimeoutInterval(double seconds) {
  if (signIn_) signIn_->setNetworkLossTimeoutInterval(seconds);
}

// An empty std::any erases the key, so a later propertyForKey for that key returns an empty value.
void NFKOAuth2ViewControllerTouch::setProperty(std::any value, const std::string& key) {
  if (!value.has_value()) {
    properties_.erase(key);
  } else {
    properties_[key] = std::move(value);
  }
}

// Returns a copy of the stored value, or an empty std::any when the key is absent.
std::any NFKOAuth2ViewControllerTouch::propertyForKey(const std::string& key) const {
  auto found = properties_.find(key);
  return found == properties_.end() ? std::any() : found->second;
}

// The block captures a weak pointer, so a pending delay does not keep the controller alive; if the
// controller is destroyed first, the block never runs.
void NFKOAuth2ViewControllerTouch::performAfterDelay(double seconds,
                                                     std::function<void(NFKOAuth2ViewControllerTouch&)> block) {
  std::weak_ptr<NFKOAuth2ViewControllerTouch> weak = controllerPtr();
  platform::RunLoop::main()->performAfterDelay(
      seconds,
      [weak, block = std::move(block)] {
        if (auto controller = weak.lock()) block(*controller);
      },
      {platform::kRunLoopCommonModes});
}
