// The kit's alert: a modal view whose card is centred in the modal window with the dialog-button
// look, grows in with a spring when shown, fades out when dismissed, moves up out of the
// keyboard's way when it hosts text input, and tells a weak delegate when it goes. The common
// dialogs (plain, information, error, confirmation, retry) are its class operations; it also makes
// tables of the kit's table models for its custom content, and sizes their rows.
//
// Main thread only. Made with make() or a common-dialog operation; the modal window holds it while
// it is shown, and the card is released when it has gone (dialogView() is then null). The
// keyboard is followed through the shared keyboard watcher's notifications.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/notification_center.h"
#include "platform/ui/table/table_view.h"
#include "platform/ui/tablekit/table_actions.h"
#include "platform/ui/tablekit/table_model.h"
#include "uikit/Dialogs/ZANModalView.h"

class ZANAlertView;

// Both operations are optional: a delegate says which it answers.
class ZANAlertViewDelegate {
 public:
  virtual ~ZANAlertViewDelegate() = default;
  virtual bool respondsToAlertViewDidDisappear() const { return false; }
  // The alert is going away (still on screen, before its fade).
  virtual void alertViewDidDisappear(ZANAlertView& alertView) { (void)alertView; }
  virtual bool respondsToAlertViewDidDisappearCancelAction() const { return false; }
  // The same, with whether the dismissal was a cancel.
  virtual void alertViewDidDisappear(ZANAlertView& alertView, bool cancelAction) { (void)alertView, (void)cancelAction; }
};

class ZANAlertView : public ZANModalView, public platform::ui::TableViewDelegate {
 public:
  using Selector = ZANModalSelector;

  static std::shared_ptr<ZANAlertView> make(const std::shared_ptr<ZANModalTarget>& target = nullptr);
  ~ZANAlertView() override;

  // --- Common dialogs: new alerts, not yet shown ------------------------------------------------
  static std::shared_ptr<ZANAlertView> dialog();
  static std::shared_ptr<ZANAlertView> infoDialog();
  // With YES one acknowledge button that only dismisses.
  static std::shared_ptr<ZANAlertView> infoDialogWithDefaultAcknowledgeAction(bool withAction);
  static std::shared_ptr<ZANAlertView> errorDialog();
  // The information dialog with its title in the dialogs' error colour.
  static std::shared_ptr<ZANAlertView> errorDialogWithDefaultAcknowledgeAction(bool withAction);
  static std::shared_ptr<ZANAlertView> confirmationDialog();
  // One action button whose selector goes to the target set later, and a cancel button when asked.
  static std::shared_ptr<ZANAlertView> confirmationDialogWithSelector(const Selector& selector,
                                                                      const std::string& actionTitle);
  static std::shared_ptr<ZANAlertView> confirmationDialogWithSelector(const Selector& selector,
                                                                      const std::string& actionTitle,
                                                                      const char* automationIdentifier);
  static std::shared_ptr<ZANAlertView> confirmationDialogWithSelector(const Selector& selector,
                                                                      const std::string& actionTitle,
                                                                      bool showsCancelButton);
  static std::shared_ptr<ZANAlertView> confirmationDialogWithSelector(const Selector& selector,
                                                                      const std::string& actionTitle,
                                                                      const char* automationIdentifier,
                                                                      bool showsCancelButton);
  static std::shared_ptr<ZANAlertView> confirmationDialogWithAction(Action action, const std::string& actionTitle);
  static std::shared_ptr<ZANAlertView> confirmationDialogWithAction(Action action, const std::string& actionTitle,
                                                                    const char* automationIdentifier);
  static std::shared_ptr<ZANAlertView> confirmationDialogWithAction(Action action, const std::string& actionTitle,
                                                                    const char* automationIdentifier,
                                                                    bool showsCancelButton);
  static std::shared_ptr<ZANAlertView> dialogWithRetrySelector(const Selector& retry, const Selector& abort);
  static std::shared_ptr<ZANAlertView> dialogWithRetryAction(Action retry, Action abort);

  // --- Settings ---------------------------------------------------------------------------------
  std::shared_ptr<ZANAlertViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ZANAlertViewDelegate>& delegate) { delegate_ = delegate; }
  bool allowsTextInput() const { return allowsTextInput_; }
  void setAllowsTextInput(bool allows) { allowsTextInput_ = allows; }
  bool shouldPreserveKeyboard() const { return shouldPreserveKeyboard_; }
  void setShouldPreserveKeyboard(bool preserve) { shouldPreserveKeyboard_ = preserve; }
  double minimumVerticalMargin() const { return minimumVerticalMargin_; }
  void setMinimumVerticalMargin(double margin) { minimumVerticalMargin_ = margin; }
  const std::shared_ptr<platform::ui::View>& customContentView() const { return customContentView_; }
  // Replaces whatever the card's custom holder held; nullptr leaves it empty.
  void setCustomContentView(std::shared_ptr<platform::ui::View> view);
  double keyboardHeight() const { return keyboardHeight_; }
  bool isKeyboardPresent() const { return keyboardPresent_; }

  // --- In the card (no storage here; nothing once the card is gone) ------------------------------
  std::optional<std::string> title() const;
  void setTitle(std::optional<std::string> title);
  std::shared_ptr<platform::ui::Label> titleLabel() const;
  std::optional<std::string> subtitle() const;
  void setSubtitle(std::optional<std::string> subtitle);
  std::shared_ptr<platform::ui::Label> subtitleLabel() const;
  std::optional<platform::ui::UiImage> icon() const;
  void setIcon(std::optional<platform::ui::UiImage> icon);
  std::optional<Color> headerBackgroundColor() const;
  void setHeaderBackgroundColor(std::optional<Color> color);
  std::optional<platform::ui::UiImage> titleBackgroundImage() const;
  void setTitleBackgroundImage(std::optional<platform::ui::UiImage> image);
  std::optional<std::string> checkboxText() const;
  void setCheckboxText(std::optional<std::string> text);
  bool isChecked() const;
  void setChecked(bool checked);
  EdgeInsets customContentViewInsets() const;
  void setCustomContentViewInsets(const EdgeInsets& insets);
  std::optional<platform::ui::AttributedString> attributedText() const;
  void setAttributedText(platform::ui::AttributedString text);
  platform::ui::TextAlignment attributedTextAlignment() const;
  void setAttributedTextAlignment(platform::ui::TextAlignment alignment);
  EdgeInsets titleBackgroundImageInsets() const;
  void setTitleBackgroundImageInsets(const EdgeInsets& insets);
  void setAttributedTextLinkDidTapBlock(ZANDialogView::LinkBlock block);
  void applyLink(const std::string& url, platform::ui::TextRange range);

  // --- Buttons ----------------------------------------------------------------------------------
  // The dialogs' cancel text, style 1, the cancel identifier; the selector goes to the target.
  void addCancelButton(const Selector& selector);
  void addCancelButtonWithAction(Action action);
  // The alert's own entry: at most 3 actions (5 on a tablet) pass on to the block core; each one
  // beyond is dropped and logged.
  void addTitle(const std::string& title, Image iconImage, ZANDialogActionStyle style,
                const char* automationIdentifier, const EdgeInsets& insets, bool showHorizontalDivider,
                Action action);
  using ZANModalView::addTitle;

  // --- Tables for the custom content -------------------------------------------------------------
  // A new plain table with a zero frame, no scrolling and no separators, the model as its data
  // source and as its delegate `delegate`, or `actions` forwarding to it when actions are given. The
  // table keeps the model and the actions (it holds its data source and delegate weakly); the
  // delegate is the caller's to keep.
  static std::shared_ptr<platform::ui::TableView> tableViewWithModel(
      const std::shared_ptr<platform::ui::TableViewModel>& model,
      const std::shared_ptr<platform::ui::TableActions>& actions,
      const std::shared_ptr<platform::ui::TableViewDelegate>& delegate);
  // The same with this alert as the delegate.
  std::shared_ptr<platform::ui::TableView> tableViewWithModel(const std::shared_ptr<platform::ui::TableViewModel>& model,
                                                              const std::shared_ptr<platform::ui::TableActions>& actions);
  // The height the kit's cell factory gives the row when the table's data source is a kit table
  // model; 0 otherwise.
  std::optional<double> heightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                platform::ui::IndexPath indexPath) override;

  // --- Showing and hiding -----------------------------------------------------------------------
  // Nothing once a dismissal has begun: the alert is shown once.
  void show() override;
  void dismiss() override { dismissWithCancelAction(false); }
  // Tells the delegate, then fades out (at once with VoiceOver running) and releases the card. A
  // second dismissal of the same showing does nothing.
  void dismissWithCancelAction(bool cancelAction) override;
  void reposition() override;
  void revealDialog() override;
  using ZANModalView::dismissDialog;
  void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation orientation) override;
  bool accessibilityPerformEscape() override;
  bool canBecomeFirstResponder() const override { return !shouldPreserveKeyboard_; }
  void layoutSubviews() override;

  // The room for the card: the bounds less the vertical margins and the keyboard.
  platform::ui::Rect boundsForContainer() const;
  // Centred in the room, clipped to its height.
  platform::ui::Rect frameForDialog() const;

 protected:
  explicit ZANAlertView(const std::shared_ptr<ZANModalTarget>& target);
  void assembleAlert();

 private:
  void keyboardUpdated(const platform::Notification& note, bool willShow);
  // The modal window has removed the alert: it and its card leave the screen; the card is released.
  void dismissDialog();

  std::uint64_t actionsCount_ = 0;
  double keyboardHeight_ = 0;
  bool keyboardPresent_ = false;
  bool hadKeyboardNotifications_ = false;
  bool keyboardBehindAlert_ = false;
  bool allowsTextInput_ = false;
  bool shouldPreserveKeyboard_ = false;
  std::weak_ptr<ZANAlertViewDelegate> delegate_;
  std::shared_ptr<platform::ui::View> customContentView_;
  double minimumVerticalMargin_ = 20.0;
  bool dismissing_ = false;
  std::vector<platform::NotificationCenter::ObserverToken> keyboardObservers_;
};
