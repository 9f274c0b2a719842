// The object that runs the screens of an interactive sign-in for the sign-in service: it shows an
// embedded web sign-in (or hands the user to an outside browser), error dialogs, and takes its
// screens away before the caller hears the result.
//
// Threads: the service calls every method on the main thread. The completion handed to
// serviceWillBeginSignInWithCallback is to be called once, on the main thread, when the web sign-in
// ends (a second call is ignored).
// Ownership: the service holds the delegate strongly from the start of a sign-in until the sign-in's
// callback has run, so a delegate that keeps the completion must drop it when its screens go.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fetcher/NFKOAuth2Authentication.h"
#include "platform/base/error.h"
#include "platform/base/json_value.h"

class SSOAuthAdvice;
class SSOService;

// How the delegate's web sign-in ended: the sign-in's user profile (may be nothing), the new
// authentication, or the error ("com.zantor.NFKOAuth2" -1000 when the user closed the window).
using SSOSignInUICompletion =
    std::function<void(std::shared_ptr<platform::json::Object> userProfile,
                       const std::shared_ptr<NFKOAuth2Authentication>& auth, const std::optional<platform::Error>& error)>;

class SSOServiceSignInUIDelegate {
 public:
  virtual ~SSOServiceSignInUIDelegate() = default;

  // Once per started sign-in, from the main queue: keep the completion (show a shield meanwhile).
  virtual void serviceWillBeginSignInWithCallback(const std::shared_ptr<SSOService>& service,
                                                  SSOSignInUICompletion callback) = 0;
  // The provider advised an embedded web sign-in (adviceCode 2: show the advice's URI, or the
  // default sign-in page when it has none, and end through the completion) or an outside browser
  // (adviceCode 3: open the URI outside the app; the result comes back through the service's
  // open-URL entry). Any URI handed here is https on the provider's accounts host; external advice
  // comes here only when an external sign-in object is registered (SSOSafariSignInDelegate.h).
  virtual void serviceStartSignInWithAuthAdvice(const std::shared_ptr<SSOService>& service,
                                                const std::shared_ptr<SSOAuthAdvice>& advice) = 0;
  // Just before the caller's sign-in callback runs (only when the caller gave one): take the
  // screens away.
  virtual void serviceWillInvokeSignInCallback(const std::shared_ptr<SSOService>& service) = 0;
  // The sign-in cannot go on: show the title and the error's localised description; call `callback`
  // once the user has acknowledged it.
  virtual void serviceShowDialogWithTitle(const std::shared_ptr<SSOService>& service, const std::string& title,
                                          const platform::Error& error, std::function<void()> callback) = 0;
};
