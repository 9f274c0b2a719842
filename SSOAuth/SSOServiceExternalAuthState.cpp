// A pending external-browser sign-in.
#include "SSOAuth/SSOServiceExternalAuthState.h"

#include "SSOAuth/SSOIdentity.h"
#include "platform/dispatch/main_queue.h"

// Nothing is checked here: any of the three may be empty, and an empty callback makes
// invokeCallbackWithIdentity a no-op.
SSOServiceExternalAuthState::SSOServiceExternalAuthState(std::optional<std::string> verifier,
                                                         std::optional<std::string> expectedEmail, Callback callback)
    : callback_(std::move(callback)), verifier_(std::move(verifier)), expectedEmail_(std::move(expectedEmail)) {}

// Returns a copy taken under the mutex. Once invokeCallbackWithIdentity has run, the copy is
// empty, because that call moves the callback out.
SSOServiceExternalAuthState::Callback SSOServiceExternalAuthState::signInCallback() const {
  std::lock_guard lock(mutex_);
  return callback_;
}
void SSOServiceExternalAuthState::setSignInCallback(Callback callback) {
  std::lock_guard lock(mutex_);
  callback_ = std::move(callback);
}
std::optional<std::string> SSOServiceExternalAuthState::verifier() const {
  std::lock_guard lock(mutex_);
  return verifier_;
}
void SSOServiceExternalAuthState::setVerifier(std::optional<std::string> verifier) {
  std::lock_guard lock(mutex_);
  verifier_ = std::move(verifier);
}
std::optional<std::string> SSOServiceExternalAuthState::expectedEmail() const {
  std::lock_guard lock(mutex_);
  return expectedEmail_;
}
void SSOServiceExternalAuthState::setExpectedEmail(std::optional<std::string> email) {
  std::lock_guard lock(mutex_);
  expectedEmail_ = std::move(email);
}

// std::exchange leaves callback_ empty while the lock is held. A second or concurrent call
// therefore finds nothing at the check below and returns, so the callback runs at most once.
void SSOServiceExternalAuthState::invokeCallbackWithIdentity(std::shared_ptr<SSOIdentityPrivate> identity,
                                                             std::optional<platform::Error> error) {
  Callback callback;
  {
    std::lock_guard lock(mutex_);
    callback = std::exchange(callback_, nullptr);
  }
  if (!callback) return;
  // The callback is posted even when the caller is already on the main thread, so it never runs
  // inside the caller's own call. The identity and the error are moved into the posted block.
  platform::MainQueue::instance()->async(
      [callback = std::move(callback), identity = std::move(identity), error = std::move(error)] { callback(identity, error); });
}
