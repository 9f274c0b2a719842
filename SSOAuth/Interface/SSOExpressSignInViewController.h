// The express sign-in panel a host shows over its first screen: a white panel at the bottom of a
// gray backdrop that offers to continue as the most recently selected account (its row shows the
// name, e-mail and round picture), to choose another account, or, when asked, to skip signing in.
// In its multiple-selection form the panel holds a compact multiple-selection account selector
// with a fade over its lower edge, and the continue button reports the selected accounts. With no
// account to offer, the continue button starts the full sign-in.
//
// Results go to the panel's own delegate; the host's interface delegate serves the interface
// controllers the panel starts and answers the account filter of the embedded selector.
//
// Main thread only. Made with make(); delegates are held weakly; the interface controllers the
// panel starts keep themselves alive for their flows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "SSOAuth/Interface/SSOAccountSelectorViewController.h"
#include "SSOAuth/Interface/SSOGradientView.h"
#include "SSOAuth/Interface/SSOIdentityContentView.h"
#include "SSOAuth/Interface/SSOInterfaceControllerDelegate.h"
#include "SSOAuth/Interface/SSOInterfaceFlows.h"
#include "SSOAuth/SSOService.h"
#include "platform/ui/controller/view_controller.h"
#include "uikit/Core/Buttons/KRVButton.h"

class SSOExpressSignInViewController;

class SSOExpressSignInViewControllerDelegate {
 public:
  using Identity = std::shared_ptr<SSOIdentityPrivate>;
  virtual ~SSOExpressSignInViewControllerDelegate() = default;
  // The single-selection result: the account, or an error (never a cancel).
  virtual void expressSignInViewControllerDidSignInIdentity(SSOExpressSignInViewController& controller,
                                                            Identity identity, std::optional<platform::Error> error) = 0;
  // The multiple-selection result: the selected accounts, possibly none.
  virtual void expressSignInViewControllerDidSignInIdentities(SSOExpressSignInViewController& controller,
                                                              const std::vector<Identity>& identities,
                                                              std::optional<platform::Error> error) = 0;
  // Optional: the user skipped signing in. A delegate that answers it says so.
  virtual bool respondsToExpressSignInViewControllerDidSkipSignIn() const { return false; }
  virtual void expressSignInViewControllerDidSkipSignIn(SSOExpressSignInViewController& controller) {
    (void)controller;
  }
};

class SSOExpressSignInViewController : public platform::ui::ViewController, public SSOAccountSelectorDelegate {
 public:
  using Identity = std::shared_ptr<SSOIdentityPrivate>;

  // Panel heights without the skip button, and the room the skip button adds.
  static constexpr double kSinglePanelHeight = 144;
  static constexpr double kMultiplePanelHeight = 276;
  static constexpr double kSkipAllowance = 46;
  static constexpr double kContentWidth = 320;

  // Appearance 1 gives the embedded selector the bottom-sheet appearance.
  static std::shared_ptr<SSOExpressSignInViewController> make(std::shared_ptr<SSOService> service, bool multipleSelection,
                                                              std::int64_t accountSelectorAppearance = 0);
  SSOExpressSignInViewController() = default;

  // --- Public state --------------------------------------------------------------------------------
  // The account offered; nothing means the service's most recently selected account.
  const Identity& expressIdentity() const { return expressIdentity_; }
  void setExpressIdentity(Identity identity);
  bool showSkipButton() const { return showSkipButton_; }
  void setShowSkipButton(bool show);
  const std::shared_ptr<platform::ui::View>& backgroundView() const { return backgroundView_; }
  std::shared_ptr<SSOInterfaceControllerDelegate> interfaceDelegate() const { return interfaceDelegate_.lock(); }
  void setInterfaceDelegate(const std::shared_ptr<SSOInterfaceControllerDelegate>& delegate) { interfaceDelegate_ = delegate; }
  std::shared_ptr<SSOExpressSignInViewControllerDelegate> signInDelegate() const { return signInDelegate_.lock(); }
  void setSignInDelegate(const std::shared_ptr<SSOExpressSignInViewControllerDelegate>& delegate) {
    signInDelegate_ = delegate;
  }
  // What the continue and expand buttons and the selector's add row start; new sign-in interface
  // controllers unless set.
  void setInterfaceFlowsFactory(SSOInterfaceFlowsFactory factory) { flowsFactory_ = std::move(factory); }

  // --- Parts (for the host's tests) -----------------------------------------------------------------
  bool isMultipleSelection() const { return multipleSelection_; }
  const std::shared_ptr<SSOService>& service() const { return service_; }
  const std::shared_ptr<SSOIdentityContentViewObject>& contentObject() const { return contentObject_; }
  const std::shared_ptr<SSOIdentityContentView>& contentView() const { return contentView_; }
  const std::shared_ptr<platform::ui::View>& expressView() const { return expressView_; }
  const std::shared_ptr<KRVButton>& continueButton() const { return continueButton_; }
  const std::shared_ptr<KRVButton>& expandButton() const { return expandButton_; }
  const std::shared_ptr<KRVButton>& skipButton() const { return skipButton_; }
  const std::shared_ptr<SSOAccountSelectorViewController>& accountSelector() const { return accountSelector_; }
  const std::shared_ptr<SSOGradientView>& gradientView() const { return gradientView_; }

  // --- Button actions -------------------------------------------------------------------------------
  void didTapContinueButton();
  void didTapExpandButton();
  void didTapSkipButton();

  // --- View controller ----------------------------------------------------------------------------
  bool shouldAutorotate() const override { return false; }
  platform::ui::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::ui::kInterfaceOrientationMaskPortrait;
  }
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  // The panel's frames from the view's width (see the layout rules in the implementation).
  void updateSubviewFrames();

  // --- The embedded selector's owner ----------------------------------------------------------------
  void accountSelectorAddAccountButtonDidTap(SSOAccountSelectorViewController& selector,
                                             platform::ui::IndexPath indexPath) override;
  void accountSelectorFilterIdentity(SSOAccountSelectorViewController& selector, Identity identity, SSOProfilePtr profile,
                                     SSOAccountFilterCallback callback) override;
  void accountSelectorShowAlertView(SSOAccountSelectorViewController& selector,
                                    const std::shared_ptr<ZANAlertView>& alertView) override;
  // The selector is made without account management, so these never come; they do nothing.
  void accountSelectorDidSwitchFromIdentity(SSOAccountSelectorViewController&, Identity, Identity,
                                            std::function<void(bool)>) override {}
  void accountSelectorDidSwitchFromIdentities(SSOAccountSelectorViewController&, const Identities&,
                                              const Identities&) override {}
  void accountSelectorRemoveIdentity(SSOAccountSelectorViewController&, Identity,
                                     std::function<void(std::optional<platform::Error>)>) override {}
  void accountSelectorDidCancelWithIdentity(SSOAccountSelectorViewController&, Identity) override {}
  void accountSelectorWillDismissWithSelectedIdentity(SSOAccountSelectorViewController&, Identity) override {}
  void accountSelectorDidCancelIdentityRemoval(SSOAccountSelectorViewController&) override {}
  void accountSelectorManageAccountButtonDidTap(SSOAccountSelectorViewController&) override {}

 private:
  std::shared_ptr<SSOExpressSignInViewController> self();
  std::shared_ptr<SSOInterfaceFlows> makeFlows();
  void makeButtons();
  void updateHiddenViews();
  void updateButtonTitle();
  // The offered account: the set one, else the service's most recent.
  Identity offeredIdentity();

  std::shared_ptr<SSOIdentityContentViewObject> contentObject_;
  std::shared_ptr<SSOIdentityContentView> contentView_;
  std::shared_ptr<platform::ui::View> expressView_;
  std::shared_ptr<SSOService> service_;
  std::shared_ptr<KRVButton> continueButton_;
  std::shared_ptr<KRVButton> expandButton_;
  std::shared_ptr<KRVButton> skipButton_;
  bool multipleSelection_ = false;
  std::shared_ptr<SSOAccountSelectorViewController> accountSelector_;
  std::shared_ptr<SSOGradientView> gradientView_;
  bool showSkipButton_ = false;
  Identity expressIdentity_;
  std::shared_ptr<platform::ui::View> backgroundView_;
  std::weak_ptr<SSOInterfaceControllerDelegate> interfaceDelegate_;
  std::weak_ptr<SSOExpressSignInViewControllerDelegate> signInDelegate_;
  SSOInterfaceFlowsFactory flowsFactory_ = SSODefaultInterfaceFlowsFactory();
  // Tells the profile answer for the offered account from one for an account offered before.
  std::uint64_t titleGeneration_ = 0;
};
