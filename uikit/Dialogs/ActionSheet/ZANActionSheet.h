// The kit's action sheet: a modal view whose card is a full-width list of rows (icon and title),
// with an optional message above them and an optional cancel row at the bottom. The list rises from
// the bottom edge of the modal window, never reaches under the status bar (a longer list scrolls),
// and sinks below the edge again when a row, a tap on the dimmed background or the escape gesture
// dismisses it. The popover action sheet is its tablet form.
//
// While the margin above the first row is not 0, each row reaches the card one step late: the
// newest row is held back, so that the first one can get the margin above it and the last one can
// be finished when the sheet is shown.
//
// Main thread only. Made with make() or actionSheet(); the modal window holds it while it is shown.
// It is shown once: at the end of the dismissal it has left the screen and dropped its card. Its
// delegate is held weakly and told once per dismissal.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "uikit/Dialogs/ZANModalView.h"
#include "uikit/Dialogs/ZANModalViewAction.h"

// The default row height of both forms of the action sheet's list, in points.
extern const double kZANActionSheetDefaultButtonHeight;

// Arrow directions of a popover, as a mask: up 1, down 2, left 4, right 8.
using ZANPopoverArrowDirection = std::uint64_t;
inline constexpr ZANPopoverArrowDirection ZANPopoverArrowDirectionUp = 1;
inline constexpr ZANPopoverArrowDirection ZANPopoverArrowDirectionDown = 2;
inline constexpr ZANPopoverArrowDirection ZANPopoverArrowDirectionLeft = 4;
inline constexpr ZANPopoverArrowDirection ZANPopoverArrowDirectionRight = 8;
inline constexpr ZANPopoverArrowDirection ZANPopoverArrowDirectionAny = 15;
inline constexpr ZANPopoverArrowDirection ZANPopoverArrowDirectionUnknown = 0;

class ZANActionSheet;

// Every operation is optional: a delegate says which it answers.
class ZANActionSheetDelegate {
 public:
  virtual ~ZANActionSheetDelegate() = default;
  virtual bool respondsToActionSheetWillDisappear() const { return false; }
  // The dismissal is about to start.
  virtual void actionSheetWillDisappear(ZANActionSheet& sheet) { (void)sheet; }
  virtual bool respondsToActionSheetDidDisappear() const { return false; }
  // The sheet has left the screen.
  virtual void actionSheetDidDisappear(ZANActionSheet& sheet) { (void)sheet; }
  virtual bool respondsToActionSheetDidDisappearCancelAction() const { return false; }
  // The same, with whether the dismissal was a cancel.
  virtual void actionSheetDidDisappear(ZANActionSheet& sheet, bool cancelAction) { (void)sheet, (void)cancelAction; }
};

class ZANActionSheet : public ZANModalView {
 public:
  static std::shared_ptr<ZANActionSheet> make(const std::shared_ptr<ZANModalTarget>& target = nullptr);
  // A new sheet without target.
  static std::shared_ptr<ZANActionSheet> actionSheet() { return make(); }
  ~ZANActionSheet() override;

  std::shared_ptr<ZANActionSheetDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ZANActionSheetDelegate>& delegate) { delegate_ = delegate; }
  // Points above the first row; 8 by default. Set it before adding rows.
  double actionButtonsVerticalMargin() const { return actionButtonsVerticalMargin_; }
  void setActionButtonsVerticalMargin(double margin) { actionButtonsVerticalMargin_ = margin; }
  // The row not yet handed to the card, if any.
  const std::optional<ZANModalViewAction>& lastAddedAction() const { return lastAddedAction_; }

  // --- Filling ----------------------------------------------------------------------------------
  // The card's subtitle.
  void addMessage(const std::optional<std::string>& message);
  // Cancel rows (style 1) with the dialogs' cancel icon, destructive rows (style 4) with their
  // delete icon.
  void addTitleWithCancelSelector(const std::string& title, const char* automationIdentifier,
                                  const ZANModalSelector& selector);
  void addTitleWithCancelAction(const std::string& title, const char* automationIdentifier, Action action);
  void addTitleWithDestructiveSelector(const std::string& title, const char* automationIdentifier,
                                       const ZANModalSelector& selector);
  void addTitleWithDestructiveAction(const std::string& title, const char* automationIdentifier, Action action);
  using ZANModalView::addTitleWithCancelAction;
  using ZANModalView::addTitleWithCancelSelector;
  using ZANModalView::addTitleWithDestructiveAction;
  using ZANModalView::addTitleWithDestructiveSelector;
  // The row primitive every add operation of the modal view ends in: with a margin, the row is held
  // back and the one held before goes to the card.
  void addTitle(const std::string& title, Image iconImage, ZANDialogActionStyle style,
                const char* automationIdentifier, Traits traits, Action action) override;
  // Hands one row to the card, with a horizontal divider asked for exactly when it is a cancel row.
  void addTitle(const std::string& title, Image iconImage, ZANDialogActionStyle style,
                const char* automationIdentifier, Traits traits, const EdgeInsets& insets, Action action);
  using ZANModalView::addTitle;

  // --- Showing and dismissing -------------------------------------------------------------------
  // Each show does nothing once a dismissal has begun: the sheet is shown once.
  void show() override { showWithCancelButton(true); }
  void showWithCancelButton(bool withCancelButton) { showWithCancelButton(withCancelButton, nullptr); }
  // Hands over the held row and the cancel row (running `cancelAction`, which may be empty), shows
  // the sheet in the modal window and slides the list in.
  void showWithCancelButton(bool withCancelButton, Action cancelAction);
  // This class shows the list from the bottom, without a cancel row, whatever it is given; the
  // popover action sheet points at the view instead.
  void showPointingAtView(const std::shared_ptr<platform::ui::View>& view, ZANPopoverArrowDirection directions) {
    showPointingAtView(view, platform::ui::Size{0, 0}, directions);
  }
  virtual void showPointingAtView(const std::shared_ptr<platform::ui::View>& view, platform::ui::Size offset,
                                  ZANPopoverArrowDirection directions);
  virtual void showPointingAtView(const std::shared_ptr<platform::ui::View>& view, platform::ui::Rect rect,
                                  ZANPopoverArrowDirection directions);
  // The list at its resting frame, without animation.
  void reposition() override;
  // The slide-in from below the bottom edge.
  void revealDialog() override;
  void dismiss() override { dismissWithCancelAction(false); }
  // Tells the delegate it will go, slides the list out, then drops the card and tells the delegate
  // it has gone. A second dismissal of the same showing does nothing.
  void dismissWithCancelAction(bool cancelAction) override;
  bool accessibilityPerformEscape() override;
  bool canBecomeFirstResponder() const override { return true; }
  // The snapshot rotation's container (the sheet) and rotating view (the card).
  std::shared_ptr<platform::ui::View> containerViewForSnapshotRotation();
  std::shared_ptr<platform::ui::View> rotatingViewForSnapshotRotation() { return dialogView(); }

  // The close icon tinted with the icon colour when the card colours its buttons and has one,
  // else the dialogs' cancel icon.
  Image cancelButtonIconImage() const;

  // --- Geometry, in the sheet's coordinates ------------------------------------------------------
  // The bounds below the status bar.
  platform::ui::Rect boundsForContainer() const;
  // Just below the bottom edge, by the reach of the card's shadow.
  platform::ui::Rect frameForOffscreenDialog() const;
  // Resting on the bottom edge, no taller than the room below the status bar.
  platform::ui::Rect frameForOnscreenDialog() const;
  void layoutSubviews() override;

 protected:
  explicit ZANActionSheet(const std::shared_ptr<ZANModalTarget>& target);
  // The card's list look; run once by make() (subclasses replace it).
  virtual void configureView();
  // make()'s steps, for subclasses' own make().
  void assembleSheet();
  // Hands the held row to the card with `insets` and forgets it.
  void handOverHeldRow(const EdgeInsets& insets, bool showHorizontalDivider);
  // Set from the start of a dismissal on, so that a second one does nothing.
  bool isDismissing() const { return dismissing_; }
  void setDismissing(bool dismissing) { dismissing_ = dismissing; }
  // Whether a show may go ahead: not once a dismissal has begun (it drops the card), with a log
  // line when it may not.
  bool canShow() const;
  std::optional<ZANModalViewAction>& heldRow() { return lastAddedAction_; }

 private:
  std::weak_ptr<ZANActionSheetDelegate> delegate_;
  double actionButtonsVerticalMargin_ = 0;
  std::optional<ZANModalViewAction> lastAddedAction_;
  bool dismissing_ = false;
};
