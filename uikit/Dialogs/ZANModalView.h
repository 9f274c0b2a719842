// The common base of the kit's modal dialogs: a full-size transparent view holding one dialog card
// (ZANDialogView), catching taps outside the card, turning the many ways of adding an action into
// calls of the card's own add operations, and handing itself to the shared modal window to be
// shown and removed. The base shows nothing by itself: show, dismiss, reposition and the dialog
// hiding and revealing are the subclasses' (the alert, the action sheet).
//
// Every titled action ends in the block core, every selector action first passes the selector
// core. A tap runs the action, then dismisses the dialog: as a cancel exactly when the action was
// added with the kZANDialogViewCancelButtonAutomationIdentifier object itself (compared by
// address). The card's actions hold the modal view weakly, so an action that runs after the
// dialog has gone does nothing beyond the caller's own closure.
//
// Main thread only. Made with make() (subclasses likewise); the modal window holds the view while
// it is shown. The target is held weakly.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "components/ShadowLayer/PVXShadowLayer.h"
#include "platform/base/notification_center.h"
#include "platform/ui/gesture/tap_gesture_recognizer.h"
#include "uikit/Dialogs/ZANDialogView.h"
#include "uikit/Dialogs/ZANDialogsStrings.h"
#include "uikit/Dialogs/ZANModalPresentation.h"
#include "uikit/Dialogs/ZANModalSelector.h"

class ZANModalView : public ZANModalPresentation {
 public:
  using Action = std::function<void()>;
  using Image = std::optional<platform::ui::UiImage>;
  using Traits = platform::ui::AccessibilityTraits;
  using UserObject = ZANModalSelector::UserObject;
  using EdgeInsets = platform::ui::EdgeInsets;
  using Color = platform::ui::Color;

  // A modal over the bounds of the key window's root view (zero size without one), with its card.
  static std::shared_ptr<ZANModalView> make(const std::shared_ptr<ZANModalTarget>& target = nullptr);
  ~ZANModalView() override;

  // --- Properties -------------------------------------------------------------------------------
  std::shared_ptr<ZANModalTarget> target() const { return target_.lock(); }
  void setTarget(const std::shared_ptr<ZANModalTarget>& target) { target_ = target; }
  const UserObject& userObject() const { return userObject_; }
  void setUserObject(UserObject object) { userObject_ = std::move(object); }
  bool shouldDismissOnBackgroundTap() const { return shouldDismissOnBackgroundTap_; }
  void setShouldDismissOnBackgroundTap(bool dismiss) { shouldDismissOnBackgroundTap_ = dismiss; }
  // The card; nullptr once a subclass has released it after dismissal.
  const std::shared_ptr<ZANDialogView>& dialogView() const { return dialogView_; }
  void setDialogView(std::shared_ptr<ZANDialogView> card) { dialogView_ = std::move(card); }
  // Forwarded to the card (no storage here); reading without a card gives the defaults.
  std::optional<Color> dialogBackgroundColor() const;
  void setDialogBackgroundColor(std::optional<Color> color);
  bool colorizeActionButtons() const;
  void setColorizeActionButtons(bool colorize);
  ZANDialogView::Group actionButtonColorGroup() const;
  void setActionButtonColorGroup(ZANDialogView::Group group);
  std::optional<Color> actionButtonTitleColor() const;
  void setActionButtonTitleColor(std::optional<Color> color);
  std::optional<Color> actionButtonIconColor() const;
  void setActionButtonIconColor(std::optional<Color> color);
  double actionButtonOpacity() const;
  void setActionButtonOpacity(double opacity);

  std::shared_ptr<platform::ui::View> viewToReceiveVoiceOverFocusAfterDismissal() const override {
    return voiceOverFocus_.lock();
  }
  void setViewToReceiveVoiceOverFocusAfterDismissal(const std::shared_ptr<platform::ui::View>& view) {
    voiceOverFocus_ = view;
  }
  std::optional<bool> shouldPostScreenChangeNotificationOnDismiss() const override { return postScreenChange_; }
  void setPostScreenChangeNotificationOnDismiss(bool post) { postScreenChange_ = post; }

  // --- Showing and hiding, for subclasses --------------------------------------------------------
  // The shared modal window presents this modal.
  void prepareToShow();
  // The shared modal window removes this modal, running `animations` over the hide duration.
  void dismissWithAnimations(std::function<void()> animations, std::function<void(bool finished)> completion);

  // The base does nothing for these.
  void show() override {}
  void dismiss() override {}
  void dismissWithCancelAction(bool cancelAction) override { (void)cancelAction; }
  void reposition() override {}
  void dismissDialog(bool animated) override { (void)animated; }
  void revealDialog() override {}
  void willAnimateRotationToInterfaceOrientation(platform::ui::InterfaceOrientation, double) override {}
  // Hides the card's shadow for the turn, and brings it back (flashing the scroll indicators).
  void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation, double duration) override;
  void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation orientation) override;

  bool shouldDimBackground() const override { return true; }
  // 0.3 s both ways; 0.2 s to show and 0.15 s to hide under the Korvel appearance.
  double showAnimationDuration() const override;
  double hideAnimationDuration() const override;

  // --- Selector actions (through the selector core) ---------------------------------------------
  void addTitle(const std::string& title, const ZANModalSelector& selector);
  void addTitle(const std::string& title, UserObject userObject, const ZANModalSelector& selector);
  void addTitle(const std::string& title, Image iconImage, const ZANModalSelector& selector);
  void addTitle(const std::string& title, Image iconImage, Traits traits, const ZANModalSelector& selector);
  void addTitleWithIdentifier(const std::string& title, const char* automationIdentifier,
                              const ZANModalSelector& selector);
  void addTitle(const std::string& title, Image iconImage, const char* automationIdentifier,
                const ZANModalSelector& selector);
  void addTitleWithCancelSelector(const std::string& title, const ZANModalSelector& selector);
  void addTitleWithCancelSelector(const std::string& title, const char* automationIdentifier,
                                  const ZANModalSelector& selector);
  void addTitleWithDestructiveSelector(const std::string& title, const ZANModalSelector& selector);
  void addTitleWithDestructiveSelector(const std::string& title, const char* automationIdentifier,
                                       const ZANModalSelector& selector);
  void addTitle(const std::string& title, ZANDialogActionStyle style, const char* automationIdentifier,
                const ZANModalSelector& selector);
  void addTitle(const std::string& title, Image iconImage, ZANDialogActionStyle style,
                const char* automationIdentifier, const ZANModalSelector& selector);
  // The selector core.
  void addTitle(const std::string& title, Image iconImage, ZANDialogActionStyle style,
                const char* automationIdentifier, Traits traits, UserObject userObject,
                const ZANModalSelector& selector);

  // --- Closure actions (through the block core) -------------------------------------------------
  void addTitle(const std::string& title, Action action);
  void addTitle(const std::string& title, Image iconImage, Action action);
  void addTitleWithIdentifier(const std::string& title, const char* automationIdentifier, Action action);
  void addTitle(const std::string& title, Image iconImage, const char* automationIdentifier, Action action);
  void addTitle(const std::string& title, Image iconImage, const char* automationIdentifier, Traits traits,
                Action action);
  void addTitleWithCancelAction(const std::string& title, Action action);
  void addTitleWithCancelAction(const std::string& title, const char* automationIdentifier, Action action);
  void addTitleWithDestructiveAction(const std::string& title, Action action);
  void addTitleWithDestructiveAction(const std::string& title, const char* automationIdentifier, Action action);
  void addTitle(const std::string& title, ZANDialogActionStyle style, const char* automationIdentifier,
                Action action);
  void addTitle(const std::string& title, Image iconImage, ZANDialogActionStyle style,
                const char* automationIdentifier, Action action);
  // Every closure form above ends here; a subclass may take the rows over at this point (the
  // action sheet holds one back).
  virtual void addTitle(const std::string& title, Image iconImage, ZANDialogActionStyle style,
                        const char* automationIdentifier, Traits traits, Action action);
  // The block core.
  void addTitle(const std::string& title, Image iconImage, ZANDialogActionStyle style,
                const char* automationIdentifier, Traits traits, const EdgeInsets& insets,
                bool showHorizontalDivider, Action action);

  // --- Ready-made buttons (style 2); a tap runs the action, then dismiss() -----------------------
  void addButton(const std::shared_ptr<platform::ui::Button>& button, Action action);
  void addButton(const std::shared_ptr<platform::ui::Button>& button, UserObject userObject,
                 const ZANModalSelector& selector);
  void addButton(const std::shared_ptr<platform::ui::Button>& button, const ZANModalSelector& selector);

  // --- Other operations -------------------------------------------------------------------------
  // YES: going to the background cancels the dialog; NO stops that.
  void setShouldDismissOnApplicationBackground(bool dismiss);
  void dismissDueToApplicationBackground() { dismissWithCancelAction(true); }
  // Elevation 24 for the kit's shadow layer; any other layer is left alone.
  static void applyContainerShadowToLayer(platform::ui::Layer& layer);
  // The modal keeps its own size (it answers no fitting size of its own); the card takes the size
  // it fits. The modal window runs it whenever it frames the modal.
  void sizeToFit() override;
  void didTapBackground();
  const std::shared_ptr<platform::ui::TapGestureRecognizer>& backgroundTapRecognizer() const { return tap_; }

 protected:
  explicit ZANModalView(const std::shared_ptr<ZANModalTarget>& target);
  // The recogniser and the card; make() runs it once the view is held by a shared pointer.
  void assemble();

  template <class T>
  std::shared_ptr<T> sharedAs() {
    return std::static_pointer_cast<T>(shared_from_this());
  }

 private:
  class TapDelegate;
  // The closure of a selector action: sends the selector to the target when both are there.
  Action selectorClosure(UserObject userObject, const ZANModalSelector& selector);

  std::weak_ptr<ZANModalTarget> target_;
  UserObject userObject_;
  bool shouldDismissOnBackgroundTap_ = false;
  std::shared_ptr<ZANDialogView> dialogView_;
  std::weak_ptr<platform::ui::View> voiceOverFocus_;
  bool postScreenChange_ = false;
  std::shared_ptr<platform::ui::TapGestureRecognizer> tap_;
  std::shared_ptr<TapDelegate> tapDelegate_;
  double savedShadowOpacity_ = 0;
  std::optional<platform::NotificationCenter::ObserverToken> backgroundObserver_;
};
