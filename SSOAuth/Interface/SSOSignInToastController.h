// Makes sign-in toasts for accounts and hands them to the HUD: the account's cached picture at the
// default size, else the placeholder avatar, with the account itself.
//
// Main thread for the profile source's picture lookup; the HUD manager takes the toast from any
// thread. The controller holds its profile source strongly.
#pragma once

#include <memory>

#include "SSOAuth/Interface/SSOSignInToast.h"
#include "SSOAuth/SSOProfileSource.h"

class SSOSignInToastController {
 public:
  explicit SSOSignInToastController(std::shared_ptr<SSOProfileSource> profileSource);

  const std::shared_ptr<SSOProfileSource>& profileSource() const { return profileSource_; }

  // The toast for the account, not shown.
  std::shared_ptr<SSOSignInToast> toastForIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity) const;
  // The toast for the account, queued on the HUD.
  void showToastForIdentity(const std::shared_ptr<SSOIdentityPrivate>& identity) const;

 private:
  std::shared_ptr<SSOProfileSource> profileSource_;
};
