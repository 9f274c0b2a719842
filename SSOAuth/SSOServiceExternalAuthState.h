// A pending external-browser sign-in: the advice's code verifier, the e-mail the sign-in must end
// with (nothing for a new account) and the callback that finishes the sign-in.
//
// Threads: any thread; one mutex guards the fields. The callback runs at most once, always on the
// main queue.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/error.h"

class SSOIdentityPrivate;

class SSOServiceExternalAuthState {
 public:
  using Callback = std::function<void(std::shared_ptr<SSOIdentityPrivate> identity, std::optional<platform::Error> error)>;

  SSOServiceExternalAuthState(std::optional<std::string> verifier, std::optional<std::string> expectedEmail,
                              Callback callback);

  Callback signInCallback() const;
  void setSignInCallback(Callback callback);
  std::optional<std::string> verifier() const;
  void setVerifier(std::optional<std::string> verifier);
  std::optional<std::string> expectedEmail() const;
  void setExpectedEmail(std::optional<std::string> email);
  // Never set.
  const std::optional<std::string>& userID() const { return userID_; }

  // The first call takes the callback out and calls it on the main queue (asynchronously); later
  // calls do nothing.
  void invokeCallbackWithIdentity(std::shared_ptr<SSOIdentityPrivate> identity, std::optional<platform::Error> error);

 private:
  mutable std::mutex mutex_;
  Callback callback_;
  std::optional<std::string> verifier_;
  std::optional<std::string> expectedEmail_;
  const std::optional<std::string> userID_;
};
