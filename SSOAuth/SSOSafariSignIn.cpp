// The external-browser sign-in object, looked up by name.
#include "SSOAuth/SSOSafariSignInDelegate.h"

#include "platform/base/class_registry.h"

std::shared_ptr<SSOSafariSignInDelegate> SSOMakeSafariSignIn() {
  return platform::ClassRegistry::shared().create<SSOSafariSignInDelegate>(kSSOSafariSignInClassName);
}

bool SSOHasSafariSignIn() { return SSOMakeSafariSignIn() != nullptr; }
