// The popover action sheet: its list in a menu card, the three ways of pointing, repositioning,
// rotation, the dismissal with the popover's animations and the clean-up.
#include "uikit/Dialogs/Popover/ZANPopoverActionSheet.h"

#include "platform/dispatch/dispatch_queue.h"
#include "platform/ui/accessibility/accessibility_bus.h"
#include "platform/ui/animation/view_animation.h"
#include "uikit/Core/ZANUtils.h"

using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::ViewAnimation;

namespace {
// How long after a rotation the popover points again, in seconds.
constexpr double kRepositionDelayAfterRotation = 0.1;
}  // namespace

// sharedAs, which configureView uses, needs an owning shared_ptr. The sheet is therefore owned
// before assembleSheet runs, and the constructor stays protected.
std::shared_ptr<ZANPopoverActionSheet> ZANPopoverActionSheet::make(const std::shared_ptr<ZANModalTarget>& target) {
  std::shared_ptr<ZANPopoverActionSheet> sheet(new ZANPopoverActionSheet(target));
  sheet->assembleSheet();
  return sheet;
}

ZANPopoverActionSheet::ZANPopoverActionSheet(const std::shared_ptr<ZANModalTarget>& target) : ZANActionSheet(target) {}

ZANPopoverActionSheet::~ZANPopoverActionSheet() = default;

// Wraps the dialog card in a popover menu view whose delegate is this sheet, so the popover's
// appear and disappear reports come back here. The card gets left-aligned, wrapping list rows and
// a corner radius of 2, and a background tap dismisses the sheet.
void ZANPopoverActionSheet::configureView() {
  const auto& card = dialogView();
  card->setActionButtonsContentHorizontalAlignment(platform::ui::ContentHorizontalAlignment::Left);
  popoverView_ = ZANPopoverMenuView::make({}, card);
  popoverView_->setDelegate(sharedAs<ZANPopoverActionSheet>());
  addSubview(popoverView_);
  setShouldDismissOnBackgroundTap(true);
  card->setShouldWrapButtonsLabels(true);
  card->setActionLayoutStyle(ZANDialogActionLayoutStyleList);
  card->layer()->setCornerRadius(2);
}

// --- Showing --------------------------------------------------------------------------------------

void ZANPopoverActionSheet::openViewBasedPopover(const std::shared_ptr<platform::ui::View>& view,
                                                 ZANPopoverArrowDirection directions, const PointingBlock& pointing) {
  // When canShow() says no, nothing is stored and nothing is shown.
  if (!canShow()) return;
  auto& held = heldRow();
  if (held) {
    // The last row gets the margin below it.
    const auto own = held->insets;
    // Only the bottom inset changes, to the vertical margin between buttons; top, left and right
    // stay as the row had them. The held slot is cleared afterward, whether or not it held a row.
    handOverHeldRow({own.top, own.left, actionButtonsVerticalMargin(), own.right}, false);
  }
  held.reset();
  // The popover is sized after the card it wraps. The view and directions are stored before
  // `pointing` runs, so reposition() can point the same way again later.
  ViewAnimation::performWithoutAnimation([&] {
    prepareToShow();
    if (const auto& card = dialogView()) card->sizeToFit();
    if (popoverView_) popoverView_->sizeToFit();
    pointedAtView_ = view;
    allowedDirections_ = directions;
    if (pointing) pointing();
  });
  setNeedsLayout();  // the card's shadow follows its new size
  // Only after the unanimated setup does the popover grow in, over the sheet's show duration.
  if (popoverView_) popoverView_->animateInWithDuration(showAnimationDuration());
}

void ZANPopoverActionSheet::showPointingAtView(const std::shared_ptr<platform::ui::View>& view, Size offset,
                                               ZANPopoverArrowDirection directions) {
  // Clearing innerRect_ makes reposition() use the view-with-offset form.
  innerRect_.reset();
  offset_ = offset;
  openViewBasedPopover(view, directions, [this, view, offset, directions] {
    if (popoverView_) popoverView_->pointAtView(view, offset, directions);
  });
}

void ZANPopoverActionSheet::showPointingAtView(const std::shared_ptr<platform::ui::View>& view, Rect rect,
                                               ZANPopoverArrowDirection directions) {
  // Storing the rect makes reposition() use the rect form; offset_ keeps its old value. The rect
  // is converted from the view's coordinates into those of the sheet's superview, where the
  // popover is laid out.
  innerRect_ = rect;
  openViewBasedPopover(view, directions, [this, view, rect, directions] {
    if (!popoverView_ || !view) return;
    popoverView_->pointAtRect(view->convertRect(rect, superview().get()), directions);
  });
}

void ZANPopoverActionSheet::showPointingAtView(const std::shared_ptr<platform::ui::View>& view, Size offset,
                                               ZANPopoverAnchorCorner corner) {
  innerRect_.reset();
  offset_ = offset;
  // The corner form stores Unknown as the allowed directions, with the offset and the view.
  openViewBasedPopover(view, ZANPopoverArrowDirectionUnknown, [this, view, offset, corner] {
    if (popoverView_) popoverView_->pointAtView(view, offset, corner);
  });
}

// Once the popover is on screen, the card's scroll indicators flash and an accessibility layout
// change is posted, naming the card's element for VoiceOver.
void ZANPopoverActionSheet::popoverViewDidAppear(ZANPopoverView&) {
  const auto& card = dialogView();
  if (!card) return;
  card->flashScrollIndicators();
  platform::ui::postAccessibilityNotification(platform::ui::AccessibilityNotification::LayoutChanged,
                                              card->accessibilityElementForVoiceOverPresentation());
}

// --- Modal window ---------------------------------------------------------------------------------------

void ZANPopoverActionSheet::reposition() {
  // Before the first pointing (the modal window lays out while the sheet is being added) there is
  // nothing to point at yet.
  if (!popoverView_ || !pointedAtView_) return;
  // An unset innerRect_ means the sheet was last shown by view and offset; otherwise the stored
  // rect is converted again, since the view may have moved.
  if (!innerRect_) {
    popoverView_->pointAtView(pointedAtView_, offset_, allowedDirections_);
  } else {
    popoverView_->pointAtRect(pointedAtView_->convertRect(*innerRect_, superview().get()), allowedDirections_);
  }
  // Undoes the hiding done in willRotateToInterfaceOrientation.
  popoverView_->setHidden(false);
  setNeedsLayout();
  // The popover animates in again only when the Korvel appearance is off.
  if (!ZANDialogsUseKorvelAppearance()) popoverView_->animateInWithDuration(showAnimationDuration());
}

void ZANPopoverActionSheet::willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation,
                                                             double duration) {
  // With shouldDismissOnRotate_, a rotation dismisses the sheet as a cancel instead of running the
  // base rotation handling.
  if (shouldDismissOnRotate_) {
    dismissWithCancelAction(true);
    return;
  }
  ZANActionSheet::willRotateToInterfaceOrientation(orientation, duration);
  // Hidden for the rotation; didRotateFromInterfaceOrientation points it again 0.1 s later.
  if (popoverView_) popoverView_->setHidden(true);
}

void ZANPopoverActionSheet::didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation orientation) {
  // With shouldDismissOnRotate_ set, the sheet is already dismissing, so there is nothing to
  // rotate or reposition.
  if (shouldDismissOnRotate_) return;
  ZANActionSheet::didRotateFromInterfaceOrientation(orientation);
  // Weak, so the delayed block neither keeps a sheet that was dismissed meanwhile alive nor
  // repositions it.
  std::weak_ptr<ZANPopoverActionSheet> weak = sharedAs<ZANPopoverActionSheet>();
  platform::DispatchQueue::main()->asyncAfter(kRepositionDelayAfterRotation, [weak] {
    if (auto self = weak.lock()) self->reposition();
  });
}

// --- Dismissing ------------------------------------------------------------------------------------------

void ZANPopoverActionSheet::dismissWithCancelAction(bool cancelAction) {
  // A second call while dismissing, or any call after cleanUp() has cleared the dialog view, does
  // nothing.
  if (isDismissing() || !dialogView()) return;
  setDismissing(true);
  // The strong copy captured by the completion keeps the sheet alive until the delegate has been
  // told, even after cleanUp() removes it from the modal window.
  auto self = sharedAs<ZANPopoverActionSheet>();
  // The delegate as it is now: one that goes away meanwhile is not told.
  auto delegate = this->delegate();
  // Weak, so the animation block does nothing if the popover has already been dropped.
  std::weak_ptr<ZANPopoverMenuView> popover = popoverView_;
  if (popoverView_) popoverView_->prepareToAnimateOut();
  dismissWithAnimations(
      [popover] {
        if (auto view = popover.lock()) view->animateOut();
      },
      [self, delegate, cancelAction](bool) {
        // Held here: the clean-up drops the sheet's own reference while the popover reports.
        if (auto view = self->popoverView_) {
          view->didAnimateOut();
        }
        // A popover that did not report (already gone) leaves the clean-up to this step.
        if (self->popoverView_ || self->dialogView()) self->cleanUp();
        // The delegate is told last, after the clean-up, using the delegate captured when the
        // dismissal began.
        self->tellDelegateDidDisappear(delegate, cancelAction);
      });
}

// The popover forms are tried first, and the first one the delegate answers to ends the call.
// Otherwise each base form it answers to is called, so a delegate that responds to both gets the
// cancel form first and then the plain one.
void ZANPopoverActionSheet::tellDelegateDidDisappear(const std::shared_ptr<ZANActionSheetDelegate>& delegate,
                                                     bool cancelAction) {
  if (!delegate) return;
  if (auto popoverDelegate = std::dynamic_pointer_cast<ZANPopoverActionSheetDelegate>(delegate)) {
    if (popoverDelegate->respondsToPopoverActionSheetDidDisappearCancelAction()) {
      popoverDelegate->popoverActionSheetDidDisappear(*this, cancelAction);
      return;
    }
    if (popoverDelegate->respondsToPopoverActionSheetDidDisappear()) {
      popoverDelegate->popoverActionSheetDidDisappear(*this);
      return;
    }
  }
  if (delegate->respondsToActionSheetDidDisappearCancelAction()) delegate->actionSheetDidDisappear(*this, cancelAction);
  if (delegate->respondsToActionSheetDidDisappear()) delegate->actionSheetDidDisappear(*this);
}

// The popover's report that it has animated out triggers the clean-up.
void ZANPopoverActionSheet::popoverViewDidDisappear(ZANPopoverView&) { cleanUp(); }

void ZANPopoverActionSheet::cleanUp() {
  // Keeps the sheet alive through the body, since removeFromSuperview may drop the modal window's
  // reference to it. Once the dialog view and popover are null, the check in the dismissal
  // completion skips a second clean-up.
  auto self = sharedAs<ZANPopoverActionSheet>();
  removeFromSuperview();
  if (const auto card = dialogView()) card->removeFromSuperview();
  setDialogView(nullptr);
  if (popoverView_) popoverView_->removeFromSuperview();
  popoverView_.reset();
  pointedAtView_.reset();
  innerRect_.reset();
  // The offset goes back to zero, so a later rect-form show followed by reposition() starts from
  // no stale offset.
  offset_ = {0, 0};
}
