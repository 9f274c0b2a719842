// What the account selector hands to its owner: every choice the user makes (switching, choosing
// several accounts, adding, managing, removing, cancelling) and the filter question asked for each
// listed account. Every method is required; the selector holds its owner weakly, and with no owner
// the messages go nowhere and no callback is ever called.
//
// Callbacks the owner receives are to be called once, on the main thread (the selector moves a
// removal result that arrives elsewhere to the main queue and uses only the first answer of each).
// An owner that never answers a removal leaves the selector's activity shield up, and its Cancel
// item the only way out: answer every removal, with an error when it failed.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/SSOProfileSource.h"
#include "platform/base/error.h"
#include "platform/ui/table/index_path.h"

class SSOAccountSelectorViewController;
class ZANAlertView;

// The owner's filter answer: verdict 2 makes the account unselectable, any other value selectable;
// the message (may be nothing) becomes the account's annotation; the title is not used here.
using SSOAccountFilterCallback = std::function<void(std::shared_ptr<SSOIdentityPrivate> identity, std::int64_t verdict,
                                                    std::optional<std::string> title, std::optional<std::string> message)>;
inline constexpr std::int64_t kSSOAccountFilterVerdictAccept = 1;
inline constexpr std::int64_t kSSOAccountFilterVerdictUnselectable = 2;

class SSOAccountSelectorDelegate {
 public:
  using Identity = std::shared_ptr<SSOIdentityPrivate>;
  using Identities = std::vector<Identity>;
  virtual ~SSOAccountSelectorDelegate() = default;

  // The add-account row was tapped (in the bottom sheet once the selector has dismissed itself).
  virtual void accountSelectorAddAccountButtonDidTap(SSOAccountSelectorViewController& selector,
                                                     platform::ui::IndexPath indexPath) = 0;
  // Single selection: another account was chosen, or (new identity nothing) the sign-out row was
  // tapped with an account signed in. The completion tells whether the switch took place.
  virtual void accountSelectorDidSwitchFromIdentity(SSOAccountSelectorViewController& selector, Identity oldIdentity,
                                                    Identity newIdentity,
                                                    std::function<void(bool switched)> completionHandler) = 0;
  // Multiple selection: the selector closes with the selection it started with and the new one.
  virtual void accountSelectorDidSwitchFromIdentities(SSOAccountSelectorViewController& selector,
                                                      const Identities& oldIdentities,
                                                      const Identities& toIdentities) = 0;
  // Removal was confirmed; the callback gets nothing when the account was removed, else the error.
  virtual void accountSelectorRemoveIdentity(SSOAccountSelectorViewController& selector, Identity identity,
                                             std::function<void(std::optional<platform::Error>)> callback) = 0;
  // For every listed account on every refresh, with its cached or fetched profile (may be none).
  virtual void accountSelectorFilterIdentity(SSOAccountSelectorViewController& selector, Identity identity,
                                             SSOProfilePtr profile, SSOAccountFilterCallback callback) = 0;
  // Single selection: the selector closes without a change.
  virtual void accountSelectorDidCancelWithIdentity(SSOAccountSelectorViewController& selector, Identity identity) = 0;
  // Single selection: the selector is about to go (dismissed or taken off its parent).
  virtual void accountSelectorWillDismissWithSelectedIdentity(SSOAccountSelectorViewController& selector,
                                                              Identity identity) = 0;
  // A pending removal was abandoned: the owner stops the removal it started.
  virtual void accountSelectorDidCancelIdentityRemoval(SSOAccountSelectorViewController& selector) = 0;
  // The removal confirmation is ready for the owner to show.
  virtual void accountSelectorShowAlertView(SSOAccountSelectorViewController& selector,
                                            const std::shared_ptr<ZANAlertView>& alertView) = 0;
  // The manage-accounts row was tapped (in the bottom sheet once the selector has dismissed itself).
  virtual void accountSelectorManageAccountButtonDidTap(SSOAccountSelectorViewController& selector) = 0;
};
